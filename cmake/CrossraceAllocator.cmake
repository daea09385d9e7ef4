# The game makes and frees many small objects a frame (routine frames, tween
# data, event contents); mimalloc serves them faster than the C library's
# allocator. Linked into the program and the match benchmarks, so the figures
# are those of the game as shipped. Not with sanitizers, which bring their own.
option(CROSSRACE_MIMALLOC "Link the game with mimalloc when it is installed" ON)

add_library(crossrace_allocator INTERFACE)
if(CROSSRACE_MIMALLOC AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  find_package(mimalloc CONFIG QUIET)
  if(TARGET mimalloc)
    # Nothing calls it by name: keep it needed so that it replaces malloc.
    target_link_libraries(crossrace_allocator INTERFACE
      "-Wl,--push-state,--no-as-needed" mimalloc "-Wl,--pop-state")
    message(STATUS "crossrace: linking the game with mimalloc")
  else()
    message(STATUS "crossrace: mimalloc not found; the C library's allocator is used")
  endif()
endif()
