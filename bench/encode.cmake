kv_bench(encode ${CMAKE_CURRENT_SOURCE_DIR}/encode.cpp DEPS kv_export)
