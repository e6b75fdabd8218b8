kv_bench(datafile ${CMAKE_CURRENT_SOURCE_DIR}/datafile.cpp DEPS kv_drivers)
