kv_fuzz(kardo_text_answer ${CMAKE_CURRENT_SOURCE_DIR}/kardo_text_answer.cpp DEPS kv_drivers)
