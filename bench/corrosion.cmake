kv_bench(corrosion ${CMAKE_CURRENT_SOURCE_DIR}/corrosion.cpp DEPS kv_views)
