# quimbel_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [INTEGRATION])
#
# One GoogleTest executable; its tests are discovered when ctest runs. Tests that use
# real media, devices or timing carry the label "integration" and run one at a time.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quimbel_add_test name)
  cmake_parse_arguments(ARG "INTEGRATION" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  quimbel_use_test_headers(${name} ${ARG_LIBRARIES})
  set(properties ENVIRONMENT "QUIMBEL_RESOURCES=${QUIMBEL_RESOURCE_DIR}")
  if(ARG_INTEGRATION)
    list(APPEND properties LABELS integration RUN_SERIAL TRUE)
  else()
    list(APPEND properties LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
