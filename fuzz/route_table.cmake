kv_fuzz(route_table ${CMAKE_CURRENT_SOURCE_DIR}/route_table.cpp DEPS kv_device)
