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

# Seconds a test may run before CTest stops it and names it as timed out. The
# tests take a few seconds at most; the margin is for a sanitizer build on a
# busy machine with few cores, where they run several times slower.
set(KV_TEST_TIMEOUT 60)

# kv_test(NAME [GUI] [TIMEOUT seconds] DEPS ...): one GoogleTest executable of
# every .cpp in the folder, with the shared test main of tests/support.
# With GUI the main creates a QApplication (offscreen platform) instead of a
# QCoreApplication. Each test gets the TIMEOUT (default KV_TEST_TIMEOUT), so a
# hang fails fast under its own name.
function(kv_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${KV_TEST_TIMEOUT})
  endif()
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()
