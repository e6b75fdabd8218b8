kv_fuzz(update_names ${CMAKE_CURRENT_SOURCE_DIR}/update_names.cpp DEPS kv_update)
