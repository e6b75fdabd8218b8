kv_fuzz(version_text ${CMAKE_CURRENT_SOURCE_DIR}/version_text.cpp DEPS kv_streams)
