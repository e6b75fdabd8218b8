kv_fuzz(update_listing ${CMAKE_CURRENT_SOURCE_DIR}/update_listing.cpp DEPS kv_update)
