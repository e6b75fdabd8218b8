kv_fuzz(csv ${CMAKE_CURRENT_SOURCE_DIR}/csv.cpp DEPS kv_export)
