kv_fuzz(update_range ${CMAKE_CURRENT_SOURCE_DIR}/update_range.cpp DEPS kv_update)
