kv_fuzz(usb_ids ${CMAKE_CURRENT_SOURCE_DIR}/usb_ids.cpp DEPS kv_streams)
