kv_fuzz(kardo_record ${CMAKE_CURRENT_SOURCE_DIR}/kardo_record.cpp DEPS kv_drivers)
