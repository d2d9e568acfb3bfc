# What the browser build adds to the desktop's: exceptions that can be caught (the game catches
# some), memory that grows as content loads, WebGL 2 (OpenGL ES 3.0) only, and the libraries of
# cmake/web/libraries.cmake.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sDISABLE_EXCEPTION_CATCHING=0 -sALLOW_MEMORY_GROWTH=1)
include(${CMAKE_CURRENT_LIST_DIR}/libraries.cmake)
# libc++ 13 has coroutines only as std::experimental (engine/time/sequence.h), which clang 14
# marks as going away; that is the library's state, not the game's.
target_compile_options(veltrap_warnings INTERFACE -Wno-deprecated-experimental-coroutine)

# SDL2 linked from a prefix (rather than as emscripten's port) does not pull in two JavaScript
# helpers it calls; the names start with '$', which a make file would mangle, so they come from
# a file.
set_property(TARGET SDL2::SDL2 APPEND PROPERTY INTERFACE_LINK_OPTIONS
  "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl_library_funcs.json")

# The renderer's OpenGL: WebGL 2 asked for directly, no fallback to WebGL 1.
add_library(veltrap_gl INTERFACE)
target_link_options(veltrap_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# Test programs run under node (ctest's emulator) on the real file system, with their exit code.
# Their own sources compile and they link at -O1 (the game's code they test is built as the page's
# is): the optimiser's full passes over some thirty programs cost minutes on CI's two cores and buy
# nothing a test needs.
add_library(veltrap_node_program INTERFACE)
target_compile_options(veltrap_node_program INTERFACE -O1)
target_link_options(veltrap_node_program INTERFACE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -O1)

# The browser build's GET is the page's fetch (libcurl has no browser port).
set(VELTRAP_HTTP_BACKEND fetch CACHE STRING "The HTTP backend of engine/net: curl, fetch or none")
