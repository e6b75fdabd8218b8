kv_bench(merge ${CMAKE_CURRENT_SOURCE_DIR}/merge.cpp DEPS kv_grid)
