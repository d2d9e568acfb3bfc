#!/usr/bin/env bash
# Brings every Debian 12 package the project needs; installs only what is missing.
#   --arm64  also the cross compiler, qemu-user and the arm64 packages of every library (multiarch)
set -u
packages=(
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev python3
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev libepoxy-dev libglm-dev
  libbullet-dev libtweeny-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev libspdlog-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core xvfb xauth openjdk-17-jdk-headless
  python3-matplotlib
)
if [ "${1:-}" = "--arm64" ]; then
  host=$(dpkg --print-architecture)
  # SDL2_mixer's fluidsynth asks for a JACK; only JACK 2's development package can be installed for
  # two architectures at once, so the host takes it too (in place of JACK 1's).
  packages+=(
    g++-aarch64-linux-gnu qemu-user "libjack-jackd2-dev:$host" libjack-jackd2-dev:arm64
    libsdl2-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-ttf-dev:arm64 libsdl2-image-dev:arm64
    libepoxy-dev:arm64 libbullet-dev:arm64 libsqlite3-dev:arm64 libcurl4-openssl-dev:arm64
    libspdlog-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
if [ "${1:-}" = "--arm64" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "install-deps: adding arm64 as a foreign architecture"
  $sudo dpkg --add-architecture arm64
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q || echo "install-deps: apt-get update failed; trying with the lists at hand" >&2
if ! $sudo apt-get install -y -q "${missing[@]}"; then
  echo "install-deps: apt-get install failed for some of: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: done"
