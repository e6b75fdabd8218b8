kv_fuzz(corrosion_views ${CMAKE_CURRENT_SOURCE_DIR}/corrosion_views.cpp DEPS kv_views)
