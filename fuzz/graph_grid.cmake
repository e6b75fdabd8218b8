kv_fuzz(graph_grid ${CMAKE_CURRENT_SOURCE_DIR}/graph_grid.cpp DEPS kv_views)
