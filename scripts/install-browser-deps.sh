#!/usr/bin/env bash
# Brings what the browser tests and benchmarks need: Debian's chromium, and puppeteer-core from the
# npm registry at the versions pinned in tests/web/package-lock.json. puppeteer-core never fetches a
# browser of its own (PUPPETEER_SKIP_DOWNLOAD); the tests point it at /usr/bin/chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(chromium nodejs npm xvfb xauth fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with node itself rather than as Debian's package.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm/}")
  missing=("${missing[@]/nodejs/}")
fi
read -r -a missing <<<"${missing[*]}"
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "install-browser-deps: need root or sudo to install: ${missing[*]}" >&2
      exit 1
    }
    sudo="sudo"
  fi
  echo "install-browser-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q ||
    echo "install-browser-deps: apt-get update failed; trying with the lists at hand" >&2
  $sudo apt-get install -y -q "${missing[@]}"
fi
if [ ! -f tests/web/node_modules/.package-lock.json ] ||
  ! cmp -s tests/web/package-lock.json tests/web/node_modules/.veltrap-lock; then
  echo "install-browser-deps: npm ci in tests/web"
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts &&
    cp package-lock.json node_modules/.veltrap-lock)
fi
echo "install-browser-deps: done"
