kv_fuzz(live_answers ${CMAKE_CURRENT_SOURCE_DIR}/live_answers.cpp DEPS kv_drivers)
