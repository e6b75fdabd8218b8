kv_bench(evaluate ${CMAKE_CURRENT_SOURCE_DIR}/evaluate.cpp DEPS kv_data)
