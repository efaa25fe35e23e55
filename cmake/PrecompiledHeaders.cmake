# Precompiled headers: the standard library and Asio, which nearly every source includes through
# the concurrency layer, and GoogleTest for the tests, are parsed once per flavour of compile
# flags instead of once per source.
#
# A precompiled header can only be used with the flags it was made with (-fPIC or -fPIE, the
# same macros for what its headers test, _REENTRANT included), so there are three:
#   - the platform library's own (it has system libraries' flags of its own);
#   - one for the other libraries (an object library made with their flags);
#   - one for the tests (an executable made with the tests' flags).
# A source that cannot use its target's precompiled header fails the build (-Winvalid-pch with
# -Werror), so a mismatch shows at once instead of making the build slow in silence.
#
# The compiler cache keeps precompiled headers like objects (the launcher sets the sloppiness it
# needs), so a fresh build folder gets the same precompiled header back from the cache, and the
# sources that use it hit the cache too.
#
# QUIMBEL_PRECOMPILED_HEADERS=OFF leaves them out. With them, the heaviest test source compiles in
# 15.6 s instead of 16.8 s in the sanitizer build.

set(QUIMBEL_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <thread> <utility> <variant> <vector>
  <asio/any_io_executor.hpp> <asio/awaitable.hpp> <asio/co_spawn.hpp> <asio/io_context.hpp>
  <asio/post.hpp> <asio/strand.hpp> <asio/thread_pool.hpp> <asio/use_awaitable.hpp>)
set(QUIMBEL_TEST_PCH_HEADERS
  ${QUIMBEL_PCH_HEADERS} <fstream> <future> <asio/use_future.hpp> <gtest/gtest.h> <gmock/gmock.h>)

set(QUIMBEL_PCH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cpp)

# The platform library makes its own precompiled header.
function(quimbel_precompile_platform_headers target)
  target_precompile_headers(${target} PRIVATE ${QUIMBEL_PCH_HEADERS})
endfunction()

# A library other than the platform uses the libraries' precompiled header.
function(quimbel_use_library_headers target)
  if(NOT TARGET quimbel-library-pch)
    add_library(quimbel-library-pch OBJECT ${QUIMBEL_PCH_SOURCE})
    target_link_libraries(quimbel-library-pch PRIVATE asio)
    target_precompile_headers(quimbel-library-pch PRIVATE ${QUIMBEL_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM quimbel-library-pch)
endfunction()

# Whether `target` links the platform library, directly or through other targets of ours.
function(_quimbel_links_platform result target)
  set(${result} FALSE PARENT_SCOPE)
  if(target STREQUAL "quimbel-platform")
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(linked)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND linked ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND linked ${interface})
  endif()
  foreach(library IN LISTS linked)
    _quimbel_links_platform(found ${library})
    if(found)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# A test executable uses the tests' precompiled header when its flags are the tests' usual ones:
# it links the platform library (whose usage requirements define Asio's macros) and links no
# system library of its own (whose flags, such as -pthread, would differ).
function(quimbel_use_test_headers target)
  if(NOT QUIMBEL_PRECOMPILED_HEADERS)
    return()
  endif()
  set(links_platform FALSE)
  foreach(library IN LISTS ARGN)
    if(TARGET ${library})
      get_target_property(imported ${library} IMPORTED)
      if(imported)
        return()
      endif()
    endif()
    if(NOT links_platform)
      _quimbel_links_platform(links_platform ${library})
    endif()
  endforeach()
  if(NOT links_platform)
    return()
  endif()
  if(NOT TARGET quimbel-test-pch)
    # An executable, so that its precompiled header is made with -fPIE like the tests' sources.
    add_executable(quimbel-test-pch ${QUIMBEL_PCH_SOURCE})
    target_link_libraries(quimbel-test-pch PRIVATE quimbel-platform GTest::gmock GTest::gtest)
    quimbel_test_sanitizer_options(quimbel-test-pch)
    target_precompile_headers(quimbel-test-pch PRIVATE ${QUIMBEL_TEST_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM quimbel-test-pch)
endfunction()
