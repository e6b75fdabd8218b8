kv_fuzz(datafile_text ${CMAKE_CURRENT_SOURCE_DIR}/datafile_text.cpp DEPS kv_drivers)
