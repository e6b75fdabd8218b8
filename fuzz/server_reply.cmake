# Far beyond the readers' nesting limit, as deep as the old copy that
# recursed per level crashed under ASan.
kv_fuzz(server_reply ${CMAKE_CURRENT_SOURCE_DIR}/server_reply.cpp MAX_LEN 65536 DEPS kv_device)
