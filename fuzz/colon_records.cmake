kv_fuzz(colon_records ${CMAKE_CURRENT_SOURCE_DIR}/colon_records.cpp DEPS kv_device)
