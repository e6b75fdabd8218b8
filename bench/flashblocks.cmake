kv_bench(flashblocks ${CMAKE_CURRENT_SOURCE_DIR}/flashblocks.cpp DEPS kv_device util)
target_sources(bench_flashblocks PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ScriptedPeer.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/PtyPeer.cpp)
