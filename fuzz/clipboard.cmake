kv_fuzz(clipboard ${CMAKE_CURRENT_SOURCE_DIR}/clipboard.cpp DEPS kv_data)
