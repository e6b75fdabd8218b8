kv_bench(panels ${CMAKE_CURRENT_SOURCE_DIR}/panels.cpp DEPS kv_grid)
