kv_fuzz(merge_offsets ${CMAKE_CURRENT_SOURCE_DIR}/merge_offsets.cpp DEPS kv_grid)
