# kv_library(NAME folder DEPS ...): a static library of every .cpp/.h in the
# folder (not recursive), so adding a source file never needs a CMake edit.
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
  if(NOT _srcs)
    # A folder whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB _all CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${_all})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII)
endfunction()

# Seconds a test may run before CTest stops it and names it as timed out. Most
# tests take a few seconds; the margin is for a sanitizer build on a busy
# machine with few cores, where even the quickest took half a minute. Tests
# known to need more on such a machine (listed as SLOW) get the longer limit.
set(KV_TEST_TIMEOUT 120)
set(KV_SLOW_TEST_TIMEOUT 240)

# kv_test(NAME [GUI] [SLOW test...] DEPS ...): one GoogleTest executable of
# every .cpp in the folder, with the shared test main of tests/support.
# With GUI the main creates a QApplication (offscreen platform) instead of a
# QCoreApplication. Each test gets a time-out, so a hang fails fast under its
# own name; SLOW names the tests (GoogleTest filter patterns) that get the
# longer one.
function(kv_test name)
  cmake_parse_arguments(ARG "GUI" "" "DEPS;SLOW" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE kv_test_support_gui ${ARG_DEPS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE kv_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  endif()
  # One value per property: discovery splits a list value into separate
  # arguments, which would pair every later property with the wrong value.
  # The test main sets TZ=UTC itself.
  set(_env ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_SLOW)
    list(JOIN ARG_SLOW ":" _slow)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${_slow}"
      PROPERTIES ${_env} TIMEOUT ${KV_TEST_TIMEOUT})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${_slow}"
      PROPERTIES ${_env} TIMEOUT ${KV_SLOW_TEST_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ${_env} TIMEOUT ${KV_TEST_TIMEOUT})
  endif()
endfunction()

# kv_copy_help(TARGET): puts the help pages into the folder "help" beside the
# target's executable after each build, where the program looks for them
# (installed programs get them through resources/).
function(kv_copy_help target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_SOURCE_DIR}/resources/help"
            "$<TARGET_FILE_DIR:${target}>/help"
    VERBATIM)
endfunction()
