kv_fuzz(server_reply ${CMAKE_CURRENT_SOURCE_DIR}/server_reply.cpp DEPS kv_device)
