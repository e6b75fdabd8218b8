kv_fuzz(hid_probe_report ${CMAKE_CURRENT_SOURCE_DIR}/hid_probe_report.cpp DEPS kv_streams)
