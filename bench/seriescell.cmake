kv_bench(seriescell ${CMAKE_CURRENT_SOURCE_DIR}/seriescell.cpp DEPS kv_grid)
