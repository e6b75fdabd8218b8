kv_fuzz(classic_identity ${CMAKE_CURRENT_SOURCE_DIR}/classic_identity.cpp DEPS kv_drivers)
target_include_directories(fuzz_classic_identity PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
