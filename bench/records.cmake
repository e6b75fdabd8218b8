kv_bench(records ${CMAKE_CURRENT_SOURCE_DIR}/records.cpp DEPS kv_device util)
target_sources(bench_records PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ScriptedPeer.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/PtyPeer.cpp)
