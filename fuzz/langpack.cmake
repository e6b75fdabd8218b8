kv_fuzz(langpack ${CMAKE_CURRENT_SOURCE_DIR}/langpack.cpp DEPS kv_platform)
