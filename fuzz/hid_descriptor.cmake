kv_fuzz(hid_descriptor ${CMAKE_CURRENT_SOURCE_DIR}/hid_descriptor.cpp DEPS kv_streams)
