kv_bench(block ${CMAKE_CURRENT_SOURCE_DIR}/block.cpp DEPS kv_data)
