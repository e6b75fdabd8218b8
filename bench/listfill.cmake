kv_bench(listfill ${CMAKE_CURRENT_SOURCE_DIR}/listfill.cpp DEPS kv_grid)
