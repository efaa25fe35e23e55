# quimbel_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [INTEGRATION])
#
# One GoogleTest executable; its tests are discovered when ctest runs. Tests that use
# real media, devices or timing carry the label "integration" and run one at a time, each beside
# the unit tests (a lock of their own rather than the whole machine, which would leave every
# other processor idle through a third of the run).
find_package(GTest REQUIRED)
include(GoogleTest)

set(QUIMBEL_INTEGRATION_TEST_PROPERTIES LABELS integration RESOURCE_LOCK quimbel-integration)

# In the sanitizer build the tests' own sources are checked by AddressSanitizer only: the code they
# test keeps both sanitizers. Undefined-behaviour checks make a test source take half as long
# again to compile, and the test sources are half of the build.
function(quimbel_test_sanitizer_options target)
  if(QUIMBEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

function(quimbel_add_test name)
  cmake_parse_arguments(ARG "INTEGRATION" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  quimbel_test_sanitizer_options(${name})
  quimbel_use_test_headers(${name} ${ARG_LIBRARIES})
  set(properties ENVIRONMENT "QUIMBEL_RESOURCES=${QUIMBEL_RESOURCE_DIR}")
  if(ARG_INTEGRATION)
    list(APPEND properties ${QUIMBEL_INTEGRATION_TEST_PROPERTIES})
  else()
    list(APPEND properties LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
