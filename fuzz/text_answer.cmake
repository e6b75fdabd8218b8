kv_fuzz(text_answer ${CMAKE_CURRENT_SOURCE_DIR}/text_answer.cpp DEPS kv_device)
