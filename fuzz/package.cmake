kv_fuzz(package ${CMAKE_CURRENT_SOURCE_DIR}/package.cpp DEPS kv_device)
