kv_fuzz(cover_views ${CMAKE_CURRENT_SOURCE_DIR}/cover_views.cpp DEPS kv_views)
