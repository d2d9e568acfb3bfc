# The browser build's libraries, from the prefix scripts/build-web-libs.sh fills, under the names
# the desktop build's packages give them, so the modules link the same way on every platform.
if(NOT EXISTS "${VELTRAP_WEB_LIBS}/.complete")
  message(FATAL_ERROR "No libraries for the browser in ${VELTRAP_WEB_LIBS}: run "
    "bash scripts/install-web-deps.sh first")
endif()
set(web_include "${VELTRAP_WEB_LIBS}/include")
set(web_lib "${VELTRAP_WEB_LIBS}/lib")

# veltrap_web_library(<target> [INCLUDES dirs...] [LIBS archives...] [DEFINES defs...])
function(veltrap_web_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "INCLUDES;LIBS;DEFINES")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(archives "")
  foreach(name IN LISTS ARG_LIBS)
    if(NOT EXISTS "${web_lib}/lib${name}.a")
      message(FATAL_ERROR "${web_lib}/lib${name}.a is missing: rebuild the web libraries")
    endif()
    list(APPEND archives "${web_lib}/lib${name}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${archives}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

veltrap_web_library(SDL2::SDL2 INCLUDES ${web_include}/SDL2 LIBS SDL2)
# The three SDL companions; SDL2_ttf draws with FreeType.
veltrap_web_library(PkgConfig::SDL2_EXTRA INCLUDES ${web_include}/SDL2
  LIBS SDL2_mixer SDL2_ttf SDL2_image freetype)
set_property(TARGET PkgConfig::SDL2_EXTRA APPEND PROPERTY INTERFACE_LINK_LIBRARIES SDL2::SDL2)
veltrap_web_library(nlohmann_json::nlohmann_json INCLUDES ${web_include})
veltrap_web_library(glm::glm INCLUDES ${web_include})
# spdlog compiled, with fmt outside it, as Debian builds it for the desktop.
veltrap_web_library(spdlog::spdlog INCLUDES ${web_include} LIBS spdlog fmt
  DEFINES SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL=1)
veltrap_web_library(SQLite::SQLite3 INCLUDES ${web_include} LIBS sqlite3)
veltrap_web_library(veltrap_bullet INCLUDES ${web_include}/bullet
  LIBS BulletDynamics BulletCollision LinearMath)
set(BULLET_INCLUDE_DIRS ${web_include}/bullet)
set(BULLET_LIBRARIES veltrap_bullet)
if(VELTRAP_TESTS)
  veltrap_web_library(GTest::gtest INCLUDES ${web_include} LIBS gtest)
  veltrap_web_library(GTest::gtest_main INCLUDES ${web_include} LIBS gtest_main)
  set_property(TARGET GTest::gtest_main APPEND PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
  veltrap_web_library(GTest::gmock INCLUDES ${web_include} LIBS gmock)
  set_property(TARGET GTest::gmock APPEND PROPERTY INTERFACE_LINK_LIBRARIES GTest::gtest)
endif()
