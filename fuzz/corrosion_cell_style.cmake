kv_fuzz(corrosion_cell_style ${CMAKE_CURRENT_SOURCE_DIR}/corrosion_cell_style.cpp DEPS kv_views)
