kv_fuzz(pan_zoom ${CMAKE_CURRENT_SOURCE_DIR}/pan_zoom.cpp DEPS kv_views)
