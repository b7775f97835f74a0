#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and fetches the WavPack source
# package into the build tree. Does nothing when everything is already there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

packages=(
  build-essential cmake pkg-config dpkg-dev
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev librecast-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libopenal-dev libopenal1
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  zlib1g-dev libbz2-dev libwavpack-dev libstb-dev libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev
  xvfb xauth x11-utils imagemagick python3 libxtst6
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# WavPack from Debian's own source package, built later with its version 3 decoder.
src="$top/build/_deps/wavpack-src"
if [ ! -f "$src/CMakeLists.txt" ]; then
  work="$top/build/_deps/wavpack-fetch"
  rm -rf "$work" && mkdir -p "$work/apt/lists/partial" "$work/dl"
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$work/apt/debian.sources"
  opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt" -o "Dir::State::Lists=$work/apt/lists")
  apt-get "${opts[@]}" update -qq
  (cd "$work/dl" && apt-get "${opts[@]}" source --download-only wavpack)
  dsc=$(ls "$work"/dl/wavpack_*.dsc | head -n 1)
  rm -rf "$src"
  dpkg-source --no-check -x "$dsc" "$src" >/dev/null
  rm -rf "$work"
fi
echo "setup: ready"
