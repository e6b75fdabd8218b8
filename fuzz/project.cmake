kv_fuzz(project ${CMAKE_CURRENT_SOURCE_DIR}/project.cpp DEPS kv_data)
