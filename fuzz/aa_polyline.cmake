kv_fuzz(aa_polyline ${CMAKE_CURRENT_SOURCE_DIR}/aa_polyline.cpp DEPS kv_draw)
