kv_fuzz(block_header ${CMAKE_CURRENT_SOURCE_DIR}/block_header.cpp DEPS kv_device)
