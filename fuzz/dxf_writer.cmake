kv_fuzz(dxf_writer ${CMAKE_CURRENT_SOURCE_DIR}/dxf_writer.cpp DEPS kv_export)
