kv_fuzz(body_answer ${CMAKE_CURRENT_SOURCE_DIR}/body_answer.cpp DEPS kv_device)
