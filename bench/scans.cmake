kv_bench(scans ${CMAKE_CURRENT_SOURCE_DIR}/scans.cpp DEPS kv_views)
