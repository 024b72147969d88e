#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need, when they are missing.
# Usage: scripts/setup.sh [--bench]   (--bench adds what the comparison benchmark runs)
set -euo pipefail

packages=(
  cmake make g++ pkg-config clang llvm clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libpugixml-dev libcli11-dev libsqlite3-dev
  sox libsox-fmt-all
  git cmake-format
  dpkg-dev file
)
# The LV2 and LADSPA plug-ins: their headers and lilv to build them, and the Linux audio hosts that
# their tests run them in (lv2_validate is in lv2-dev, sord_validate in sordi; GStreamer runs the
# LV2 plug-ins through gstreamer1.0-plugins-bad; Ardour's headless Lua session tool is in ardour).
packages+=(
  lv2-dev liblilv-dev ladspa-sdk lilv-utils lv2file jalv jackd2 sordi ffmpeg valgrind
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  ardour
)
# Audacity runs the LV2 and LADSPA plug-ins through its scripting module, under xvfb-run.
packages+=(audacity)
# ---- Windows: the 32-bit cross build (mingw-w64, posix threads), GoogleTest's sources for it, and
# Wine 32-bit with a virtual X server to run its tests and draw its settings window, NSIS and zip
# for its installer and zip. wine32 is an i386 package: setup adds the i386 architecture to dpkg
# when it is missing.
windows_packages=(mingw-w64 g++-mingw-w64-i686-posix googletest wine wine32:i386 xvfb xauth
  imagemagick nsis zip)
packages+=("${windows_packages[@]}")
needs_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=true

if [[ "${1:-}" == "--bench" ]]; then
  packages+=(ffmpeg tap-plugins ladspa-sdk valgrind time)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 && $needs_i386 == false ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: run as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ $needs_i386 == true ]]; then
  echo "setup: adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
