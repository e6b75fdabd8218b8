kv_fuzz(file_list ${CMAKE_CURRENT_SOURCE_DIR}/file_list.cpp DEPS kv_device)
