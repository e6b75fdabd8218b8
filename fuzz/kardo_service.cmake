kv_fuzz(kardo_service ${CMAKE_CURRENT_SOURCE_DIR}/kardo_service.cpp DEPS kv_drivers)
