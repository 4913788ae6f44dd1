# klb_add_test(NAME SOURCES src... [LIBS lib...])
# One GoogleTest binary per call, run by CTest under its own name.
function(klb_add_test name)
  if(NOT KLB_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# klb_add_fuzzer(NAME SOURCES src... [LIBS lib...])
function(klb_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# klb_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(klb_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# klb_add_display_test(NAME [STARTS_XVFB] COMMAND command...)
# A test that needs a display: run under its own Xvfb (unless STARTS_XVFB says
# the command starts its own), one at a time (xvfb-run -a can give two runs
# that start together the same display), with a private temporary folder in
# the build tree, and with the font configuration library's process-long
# caches left out of LeakSanitizer's report. Every xvfb-run of the tests
# starts its server with -noreset: a server that resets when its last client
# leaves signals xvfb-run again, and a signal that lands while xvfb-run
# cleans up makes it fail (status 5) and leave the server running.
function(klb_add_display_test name)
  if(NOT KLB_TESTS)
    return()
  endif()
  cmake_parse_arguments(D "STARTS_XVFB" "" "COMMAND" ${ARGN})
  set(tmp ${CMAKE_BINARY_DIR}/tmp/${name})
  file(MAKE_DIRECTORY ${tmp})
  if(D_STARTS_XVFB)
    add_test(NAME ${name} COMMAND ${D_COMMAND})
  else()
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ${D_COMMAND})
  endif()
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xvfb ENVIRONMENT
    "TMPDIR=${tmp};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/forms/fltk_leaks.supp")
endfunction()
