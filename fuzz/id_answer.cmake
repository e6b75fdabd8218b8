kv_fuzz(id_answer ${CMAKE_CURRENT_SOURCE_DIR}/id_answer.cpp DEPS kv_device)
