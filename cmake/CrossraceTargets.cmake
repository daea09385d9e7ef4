# One place that sets what every crossrace target shares: the language level,
# the warnings, and how tests are registered.

function(crossrace_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O2 warns about std::string concatenation in its own headers
  # (a known false -Wrestrict); the warning says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# crossrace_library(name SOURCES ... DEPS ...)
function(crossrace_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  crossrace_target(${name})
endfunction()

# crossrace_test(name SOURCES ... DEPS ...): a GoogleTest binary whose cases
# CTest runs one process each, so process-wide records start fresh per case.
#
# Every case is labelled "unit" or "e2e", so that `make test-fast` (ctest -LE
# e2e) leaves out the slow ones. A binary that a program of this build must be
# built for (add_dependencies on crossrace, crossrace-web, crossrace-relay)
# starts that program as a real process: its cases are "e2e". The label is read
# once the directory is done, after those add_dependencies calls.
function(crossrace_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE crossrace_test_common ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  crossrace_target(${name})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL crossrace_discover_tests [[${name}]])")
endfunction()

function(crossrace_discover_tests name)
  set(label unit)
  get_target_property(needs ${name} MANUALLY_ADDED_DEPENDENCIES)
  foreach(dep IN LISTS needs)
    if(TARGET ${dep})
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "EXECUTABLE")
        set(label e2e)
      endif()
    endif()
  endforeach()
  # A binary may name its label itself (CROSSRACE_TEST_LABEL), e.g. a soak
  # that starts no process but takes too long for the fast loop.
  get_target_property(forced ${name} CROSSRACE_TEST_LABEL)
  if(forced)
    set(label ${forced})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT "CROSSRACE_ASSETS=${CROSSRACE_ASSET_DIR}" LABELS ${label})
endfunction()
