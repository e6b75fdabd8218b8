kv_fuzz(data_only_image ${CMAKE_CURRENT_SOURCE_DIR}/data_only_image.cpp DEPS kv_export)
