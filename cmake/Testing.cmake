# quimbel_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [INTEGRATION | DISPLAY])
#
# One GoogleTest executable; its tests are discovered when ctest runs. Tests that use real media,
# devices or timing carry the label "integration" and run one at a time within their group, beside
# the unit tests: INTEGRATION for media and devices, DISPLAY for a window on a private X server.
# Two groups, not the whole machine: a single chain of them would be the test run's critical path.
# They cost more than a unit test, so a first run (with no times of an earlier one) starts them
# first instead of leaving their chains to the end.
find_package(GTest REQUIRED)
include(GoogleTest)

set(QUIMBEL_INTEGRATION_TEST_PROPERTIES LABELS integration RESOURCE_LOCK quimbel-devices COST 10)
set(QUIMBEL_DISPLAY_TEST_PROPERTIES LABELS integration RESOURCE_LOCK quimbel-display COST 10)

# xvfb-run for the display tests, with a screen of `size` (WIDTHxHEIGHT). Its X server must not
# reset when its last client leaves: a reset closes every connection made meanwhile, so a
# program started as xdotool ends would lose its display and exit.
function(quimbel_xvfb_run variable size)
  set(${variable} xvfb-run -a -s "-screen 0 ${size}x24 -noreset" PARENT_SCOPE)
endfunction()

# In the sanitizer builds the tests' own sources are compiled without optimisation, and checked by
# AddressSanitizer only: the code they test keeps its optimisation and both sanitizers. The test
# sources are half of the build; undefined-behaviour checks make one take half as long again to
# compile, and -O1 makes them all together take two thirds longer than -O0.
function(quimbel_test_sanitizer_options target)
  if(QUIMBEL_SANITIZE OR QUIMBEL_TSAN)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  endif()
  if(QUIMBEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

function(quimbel_add_test name)
  cmake_parse_arguments(ARG "INTEGRATION;DISPLAY" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  quimbel_test_sanitizer_options(${name})
  quimbel_use_test_headers(${name} ${ARG_LIBRARIES})
  set(properties ENVIRONMENT "QUIMBEL_RESOURCES=${QUIMBEL_RESOURCE_DIR}")
  if(ARG_DISPLAY)
    list(APPEND properties ${QUIMBEL_DISPLAY_TEST_PROPERTIES})
  elseif(ARG_INTEGRATION)
    list(APPEND properties ${QUIMBEL_INTEGRATION_TEST_PROPERTIES})
  else()
    list(APPEND properties LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
