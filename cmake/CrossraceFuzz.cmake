# crossrace_fuzz(name SOURCES ... DEPS ... [MAX_LEN n]): a fuzz target over
# LLVMFuzzerTestOneInput, its seeds in tests/fuzz/corpus/<name>/.
#
# With CROSSRACE_FUZZ (the clang preset "fuzz") it is a libFuzzer program with
# ASan and UBSan, which `make fuzz` runs for a while. Otherwise it links a
# plain runner that feeds it every seed once, and CTest runs that as
# fuzz.<name>, so the ordinary build keeps every target compiling and every
# seed passing.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH CROSSRACE_FUZZ_ROOT)
set(CROSSRACE_FUZZ_DIR "${CROSSRACE_FUZZ_ROOT}/tests/fuzz")

function(crossrace_fuzz name)
  cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  set(corpus "${CROSSRACE_FUZZ_DIR}/corpus/${name}")
  set(target fuzz_${name})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  crossrace_target(${target})
  if(CROSSRACE_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    # The fuzz build makes the targets and what they link, nothing else.
    if(NOT TARGET fuzz_targets)
      add_custom_target(fuzz_targets)
    endif()
    add_dependencies(fuzz_targets ${target})
    set_property(GLOBAL APPEND PROPERTY CROSSRACE_FUZZ_TARGETS
      "${name} $<TARGET_FILE:${target}> ${corpus} ${ARG_MAX_LEN}")
  else()
    target_sources(${target} PRIVATE "${CROSSRACE_FUZZ_DIR}/SeedRunner.cpp")
    add_test(NAME fuzz.${name} COMMAND ${target} ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES
      ENVIRONMENT "CROSSRACE_ASSETS=${CROSSRACE_ASSET_DIR}" TIMEOUT 120 LABELS unit)
  endif()
endfunction()

# The list `make fuzz` reads: one line per target, "name program corpus max_len".
function(crossrace_fuzz_write_list)
  get_property(lines GLOBAL PROPERTY CROSSRACE_FUZZ_TARGETS)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz-targets.txt" CONTENT "${content}\n")
endfunction()
