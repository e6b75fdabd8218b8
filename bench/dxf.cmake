kv_bench(dxf ${CMAKE_CURRENT_SOURCE_DIR}/dxf.cpp DEPS kv_export)
