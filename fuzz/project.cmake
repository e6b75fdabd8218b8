# Room for a string at the archive's longest (65,535 UTF-16 units) and the
# records around it.
kv_fuzz(project ${CMAKE_CURRENT_SOURCE_DIR}/project.cpp MAX_LEN 262144 DEPS kv_data)
