# Profile-guided optimisation of release builds (GCC). A build with
# CROSSRACE_PGO=generate counts what runs and writes the counts to
# CROSSRACE_PGO_DIR as the program exits; a build with CROSSRACE_PGO=use lays
# out and inlines by those counts. scripts/pgo-train makes the counts from
# headless matches. Object paths are kept relative to each build directory, so
# the counting build and the release build may live apart.
set(CROSSRACE_PGO "off" CACHE STRING "Profile-guided optimisation: off, generate or use")
set_property(CACHE CROSSRACE_PGO PROPERTY STRINGS off generate use)
set(CROSSRACE_PGO_DIR "${CMAKE_SOURCE_DIR}/build/pgo-data" CACHE PATH "Where the run counts are kept")

if(CROSSRACE_PGO STREQUAL "off")
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "crossrace: profile-guided optimisation needs GCC; built without it")
  return()
endif()

if(CROSSRACE_PGO STREQUAL "generate")
  add_compile_options(-fprofile-generate=${CROSSRACE_PGO_DIR} -fprofile-update=prefer-atomic
                      -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  add_link_options(-fprofile-generate=${CROSSRACE_PGO_DIR})
  message(STATUS "crossrace: counting runs into ${CROSSRACE_PGO_DIR}")
elseif(CROSSRACE_PGO STREQUAL "use")
  set(stamp "${CROSSRACE_PGO_DIR}/profile-id")
  if(EXISTS "${stamp}")
    file(STRINGS "${stamp}" profile_id LIMIT_COUNT 1)
    # Code that never ran while counting is optimised as it would be without
    # counts; counts older than a changed function are dropped for it alone.
    add_compile_options(-fprofile-use=${CROSSRACE_PGO_DIR} -fprofile-partial-training
                        -fprofile-prefix-path=${CMAKE_BINARY_DIR}
                        -Wno-missing-profile -Wno-coverage-mismatch)
    # New counts change the flags, so everything is built again with them.
    add_compile_definitions(CROSSRACE_PGO_PROFILE=${profile_id})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${stamp}")
    message(STATUS "crossrace: optimising by the run counts ${profile_id}")
  else()
    message(STATUS "crossrace: no run counts in ${CROSSRACE_PGO_DIR} (scripts/pgo-train makes them); "
                   "built without them")
  endif()
else()
  message(FATAL_ERROR "CROSSRACE_PGO must be off, generate or use, not \"${CROSSRACE_PGO}\"")
endif()
