kv_fuzz(block ${CMAKE_CURRENT_SOURCE_DIR}/block.cpp DEPS kv_data)
