# Room for the harness's 64 operations at their largest (polylines of eight
# points with the longest texts).
kv_fuzz(dxf_writer ${CMAKE_CURRENT_SOURCE_DIR}/dxf_writer.cpp MAX_LEN 131072 DEPS kv_export)
