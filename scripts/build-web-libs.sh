#!/usr/bin/env bash
# Builds the game's libraries for WebAssembly with Debian's emscripten, from Debian's source
# packages (apt-get source), into ~/.cache/veltrap/web-libs/<key>: a prefix with include/, lib/ and
# the libraries' CMake and pkg-config files. The key is emscripten's version and a digest of this
# script (it holds every version and flag), so a build is made once and reused by every checkout,
# by CI and by play-web; cmake/toolchains/emscripten.cmake finds the prefix by the same key.
# Only what the game uses is built: SDL2 without the joystick, haptic, sensor, power, locale and
# URL parts, SDL2_image decoding PNG with its stb backend, SDL2_mixer playing WAV, SDL2_ttf
# rendering with FreeType alone, Bullet's three libraries and no demos, the SQLite amalgamation,
# fmt and spdlog as compiled libraries (header-only, every file of the game would compile them
# again), GoogleTest for the test programs. nlohmann-json, glm and tweeny are header-only, from
# Debian's -dev packages.
# SDL2's configure checks take minutes (each one links a program with emcc); their answers for
# emscripten 3.1.6 are in cmake/web/sdl2-checks-emscripten-3.1.6.cmake and seed the cache when
# the versions match. A build without them (another emscripten) runs every check and leaves its
# answers in <prefix>/share/veltrap/sdl2-checks.cmake, to be kept there for that version.
#   JOBS=N                   compile jobs (default: one a core)
#   VELTRAP_WEB_LIBS_ROOT=D  where the builds are kept (default ~/.cache/veltrap/web-libs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${VELTRAP_WEB_LIBS_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrap/web-libs}
jobs=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

emroot=$(em-config EMSCRIPTEN_ROOT | tail -n 1)
emversion=$(cat "$emroot/emscripten-version.txt" | tr -d '"[:space:]')
seed=cmake/web/sdl2-checks-emscripten-$emversion.cmake
[ -f "$seed" ] || seed=/dev/null
key="emscripten-$emversion-$(cat scripts/build-web-libs.sh "$seed" | sha256sum | cut -c1-12)"
prefix="$root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "build-web-libs: reusing $prefix"
  exit 0
fi

# source package, upstream version it must have
sources=(
  "libsdl2 2.26.5" "freetype 2.12.1" "libsdl2-ttf 2.20.1" "libsdl2-image 2.6.3"
  "libsdl2-mixer 2.6.2" "bullet 3.24" "sqlite3 3.40.1" "fmtlib 9.1.0" "spdlog 1.10.0"
)
cflags="-O2 -ffp-contract=off"

mkdir -p "$root"
exec 9>"$root/$key.lock"
flock 9
[ -f "$prefix/.complete" ] && { echo "build-web-libs: reusing $prefix"; exit 0; }
work="$root/$key.work"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include/bullet" "$prefix/lib"
start=$(date +%s)
echo "build-web-libs: building into $prefix ($jobs jobs)"

repo=$(pwd)
cd "$work"
for entry in "${sources[@]}"; do
  set -- $entry
  apt-get source -q --only-source "$1" >"$1.fetch.log" 2>&1 || {
    cat "$1.fetch.log" >&2
    echo "build-web-libs: apt-get source $1 failed (is there a deb-src entry? scripts/install-web-deps.sh adds one)" >&2
    exit 1
  }
  dir=$(find . -maxdepth 1 -type d -name "$1-$2*" | head -n 1)
  [ -n "$dir" ] || { echo "build-web-libs: apt-get source $1 did not give version $2:" $(ls) >&2; exit 1; }
  mv "$dir" "src-$1"
done

# The CMake-built libraries: configured for emscripten, only their library targets built.
cmake_lib() {
  local name=$1 src=$2
  shift 2
  emcmake cmake -S "$src" -B "build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"build-$name.log" 2>&1 || { tail -n 40 "build-$name.log" >&2; exit 1; }
}
build_install() {
  local name=$1
  { cmake --build "build-$name" -j "$jobs" && cmake --install "build-$name"; } \
    >>"build-$name.log" 2>&1 || { tail -n 40 "build-$name.log" >&2; exit 1; }
  echo "build-web-libs: $name built ($(($(date +%s) - start)) s)"
}

seed_option=()
[ "$seed" != /dev/null ] && seed_option=(-C "$repo/$seed")
cmake_lib sdl2 src-libsdl2 "${seed_option[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
  -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
build_install sdl2
if [ "$seed" = /dev/null ]; then
  mkdir -p "$prefix/share/veltrap"
  # The answers of the checks: cached results that are 1 or empty, under the checks' own names.
  { echo "# SDL2's configure checks for emscripten $emversion (written by scripts/build-web-libs.sh)"
    grep -E '^(HAVE|LIBC_HAS|LIBC_IS|COMPILER_SUPPORTS|ICONV_IN_LIBC|CPU_SUPPORTS|STDC_HEADERS)[A-Za-z0-9_]*:INTERNAL=(1|)$' \
      build-sdl2/CMakeCache.txt | sed -E 's/^([^:]*):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
  } >"$prefix/share/veltrap/sdl2-checks.cmake"
fi

cmake_lib freetype src-freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_install freetype

cmake_lib ttf src-libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
build_install ttf

image_off=()
for format in AVIF BMP GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do
  image_off+=("-DSDL2IMAGE_$format=OFF")
done
cmake_lib image src-libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON "${image_off[@]}"
build_install image

cmake_lib mixer src-libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF
build_install mixer

# Bullet: only the three libraries the physics uses, in float; its install rules expect every
# library of the tree, so headers and archives are copied by hand.
cmake_lib bullet src-bullet -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=OFF
cmake --build build-bullet -j "$jobs" --target LinearMath BulletCollision BulletDynamics \
  >>build-bullet.log 2>&1 || { tail -n 40 build-bullet.log >&2; exit 1; }
(cd src-bullet/src && find btBulletCollisionCommon.h btBulletDynamicsCommon.h LinearMath \
  BulletCollision BulletDynamics -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
find build-bullet -name 'libLinearMath.a' -o -name 'libBulletCollision.a' -o -name 'libBulletDynamics.a' |
  xargs -I{} cp {} "$prefix/lib/"
echo "build-web-libs: bullet built ($(($(date +%s) - start)) s)"

# SQLite: Debian ships the source tree; the amalgamation is generated natively, then compiled.
# No extensions to load on the web, and no threads in the program.
(cd src-sqlite3 && ./configure -q >../sqlite-configure.log 2>&1 && make -s sqlite3.c >>../sqlite-configure.log 2>&1) ||
  { tail -n 40 sqlite-configure.log >&2; exit 1; }
emcc $cflags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c src-sqlite3/sqlite3.c -o sqlite3.o
emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
cp src-sqlite3/sqlite3.h src-sqlite3/sqlite3ext.h "$prefix/include/"
echo "build-web-libs: sqlite built ($(($(date +%s) - start)) s)"

# GoogleTest for the test programs, from the source Debian's libgtest-dev ships; with exceptions,
# as the programs are built.
cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON \
  -DCMAKE_CXX_FLAGS="$cflags -fexceptions"
build_install googletest

cmake_lib fmt src-fmtlib -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
build_install fmt
cmake_lib spdlog src-spdlog -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF \
  -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_INSTALL=ON
build_install spdlog

# Header-only libraries from Debian's -dev packages (the system's include folder cannot be put on
# emscripten's path: it holds glibc's headers).
for d in nlohmann glm tweeny; do cp -r "/usr/include/$d" "$prefix/include/"; done

cd /
rm -rf "$work"
touch "$prefix/.complete"
echo "build-web-libs: done in $(($(date +%s) - start)) s: $prefix"
