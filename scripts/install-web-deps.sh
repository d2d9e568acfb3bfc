#!/usr/bin/env bash
# Brings what the web build needs: Debian's emscripten and binaryen, node (the tests' runtime),
# chromium (the browser tests'), the font tools (the shipped font is cut to the game's glyphs), then
# builds the libraries for WebAssembly from Debian's own source packages (scripts/build-web-libs.sh,
# once per set of versions and flags, into a cache outside the build tree).
#   --no-libs  only the packages and the deb-src entry
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  emscripten binaryen nodejs chromium python3-fonttools fonts-dejavu-core dpkg-dev tcl cmake
  ninja-build pkg-config libglm-dev libtweeny-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-web-deps: need root or sudo" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
updated=no
apt_update() {
  [ "$updated" = yes ] && return 0
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -q || echo "install-web-deps: apt-get update failed; trying with the lists at hand" >&2
  updated=yes
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-web-deps: installing ${missing[*]}"
  apt_update
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q "${missing[@]}" || {
    echo "install-web-deps: apt-get install failed for some of: ${missing[*]}" >&2
    exit 1
  }
else
  echo "install-web-deps: every package is already installed"
fi

# The libraries are built from Debian's source packages, so apt needs source entries for the suites
# it already takes binaries from.
has_deb_src() {
  grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
    grep -qsiE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
  added=()
  if [ -f /etc/apt/sources.list ] && grep -qE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^([[:space:]]*)deb/\1deb-src/' |
      $sudo tee /etc/apt/sources.list.d/veltrap-deb-src.list >/dev/null
    added+=(/etc/apt/sources.list.d/veltrap-deb-src.list)
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in */veltrap-src-*) continue ;; esac
    grep -qiE '^Types:.*\bdeb\b' "$f" || continue
    out=/etc/apt/sources.list.d/veltrap-src-$(basename "$f")
    sed -E 's/^Types:.*/Types: deb-src/I' "$f" | $sudo tee "$out" >/dev/null
    added+=("$out")
  done
  [ ${#added[@]} -gt 0 ] || { echo "install-web-deps: no apt source to add deb-src entries for" >&2; exit 1; }
  echo "install-web-deps: no deb-src entry was configured; added ${added[*]} for the same suites"
  updated=no
  apt_update
fi

[ "${1:-}" = "--no-libs" ] && exit 0
exec bash scripts/build-web-libs.sh
