kv_bench(draw ${CMAKE_CURRENT_SOURCE_DIR}/draw.cpp DEPS kv_draw)
