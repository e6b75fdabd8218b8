kv_fuzz(device_path ${CMAKE_CURRENT_SOURCE_DIR}/device_path.cpp DEPS kv_data)
