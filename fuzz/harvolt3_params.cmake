kv_fuzz(harvolt3_params ${CMAKE_CURRENT_SOURCE_DIR}/harvolt3_params.cpp DEPS kv_drivers)
