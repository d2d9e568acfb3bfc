# Writes the service worker of one build: its name is a hash of every file the page loads, and each
# file goes in with its own SHA-256, so the worker caches exactly these bytes or nothing.
#   cmake -DAPP_DIR=<folder of veltrap.html> -DTEMPLATE=<service-worker.js> \
#     -P stamp_service_worker.cmake
set(names veltrap.html veltrap.js veltrap.wasm veltrap.data veltrap.webmanifest
  icons/veltrap-256.png)
set(files "")
set(all "")
foreach(name IN LISTS names)
  if(NOT EXISTS "${APP_DIR}/${name}")
    # The data package is only there when the link preloads files; the rest must be.
    if(name STREQUAL "veltrap.data")
      continue()
    endif()
    message(FATAL_ERROR "the web build has no ${APP_DIR}/${name}")
  endif()
  file(SHA256 "${APP_DIR}/${name}" digest)
  string(APPEND files "\n  '${name}': '${digest}',")
  string(APPEND all "${name} ${digest}\n")
endforeach()
string(SHA256 build_hash "${all}")
string(SUBSTRING "${build_hash}" 0 16 VELTRAP_BUILD_HASH)
set(VELTRAP_BUILD_FILES "{${files}\n}")
configure_file("${TEMPLATE}" "${APP_DIR}/sw.js" @ONLY)
message(STATUS "service worker of build ${VELTRAP_BUILD_HASH}")
