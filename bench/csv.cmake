kv_bench(csv ${CMAKE_CURRENT_SOURCE_DIR}/csv.cpp DEPS kv_export)
