kv_fuzz(update_answer ${CMAKE_CURRENT_SOURCE_DIR}/update_answer.cpp DEPS kv_device)
