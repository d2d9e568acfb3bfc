# Builds for the browser (WebAssembly and WebGL 2) with Debian's emscripten, against the libraries
# scripts/build-web-libs.sh built for it. Programs run here under node, the test programs as
# ctest's emulator.
set(VELTRAP_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Emscripten's own folder")

# Emscripten 3.1.6's output reaches for fetch() when node offers it; node 20's has no file: URLs,
# so the programs are run with it turned off.
find_program(VELTRAP_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VELTRAP_NODE};--no-experimental-fetch" CACHE STRING
  "How programs built for the browser run here")
include(${VELTRAP_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc runs JavaScript tools that need Debian's node modules; builds started outside the preset
# get them too.
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# The libraries' prefix: the same key as scripts/build-web-libs.sh's (emscripten's version and a
# digest of that script and of SDL2's check answers for that version), so a change of any finds
# a new build.
if(NOT VELTRAP_WEB_LIBS)
  file(READ ${VELTRAP_EMSCRIPTEN_ROOT}/emscripten-version.txt em_version)
  string(REGEX REPLACE "[\" \n\r\t]" "" em_version "${em_version}")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../../scripts/build-web-libs.sh digested)
  set(checks ${CMAKE_CURRENT_LIST_DIR}/../web/sdl2-checks-emscripten-${em_version}.cmake)
  if(EXISTS ${checks})
    file(READ ${checks} checks_text)
    string(APPEND digested "${checks_text}")
  endif()
  string(SHA256 script_digest "${digested}")
  string(SUBSTRING "${script_digest}" 0 12 script_digest)
  if(DEFINED ENV{VELTRAP_WEB_LIBS_ROOT})
    set(libs_root "$ENV{VELTRAP_WEB_LIBS_ROOT}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(libs_root "$ENV{XDG_CACHE_HOME}/veltrap/web-libs")
  else()
    set(libs_root "$ENV{HOME}/.cache/veltrap/web-libs")
  endif()
  set(VELTRAP_WEB_LIBS "${libs_root}/emscripten-${em_version}-${script_digest}" CACHE PATH
    "The libraries built for the browser (scripts/build-web-libs.sh)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VELTRAP_WEB_LIBS}")
list(APPEND CMAKE_PREFIX_PATH "${VELTRAP_WEB_LIBS}")
set(ENV{PKG_CONFIG_LIBDIR} "${VELTRAP_WEB_LIBS}/lib/pkgconfig")
