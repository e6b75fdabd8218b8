kv_fuzz(binary_answer ${CMAKE_CURRENT_SOURCE_DIR}/binary_answer.cpp DEPS kv_device)
