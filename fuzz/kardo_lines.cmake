kv_fuzz(kardo_lines ${CMAKE_CURRENT_SOURCE_DIR}/kardo_lines.cpp DEPS kv_drivers)
