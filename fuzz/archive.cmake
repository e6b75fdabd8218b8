kv_fuzz(archive ${CMAKE_CURRENT_SOURCE_DIR}/archive.cpp DEPS kv_streams)
