kv_bench(update ${CMAKE_CURRENT_SOURCE_DIR}/update.cpp DEPS kv_device kv_instrument_sim)
