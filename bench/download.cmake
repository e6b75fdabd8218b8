kv_bench(download ${CMAKE_CURRENT_SOURCE_DIR}/download.cpp DEPS kv_device kv_instrument_sim)
