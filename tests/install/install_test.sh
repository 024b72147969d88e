#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The installed tree, through real installs into scratch folders and real runs of what they hold.
#   install_test.sh prefix   BUILD_DIR VERSION CXX CONSUMER_DIR   cmake --install --prefix, moved
#   install_test.sh package  ...                                   the Debian package, unpacked
#   install_test.sh hosts    ...                                   its LADSPA plug-in in sox, ffmpeg
#   install_test.sh consumer ...                                   a host built against the tree
set -euo pipefail
mode=$1 build=$2 version=$3 cxx=$4 consumer=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The tree must stand on its own: no library path from outside, a machine root of its own.
unset LD_LIBRARY_PATH
export WINAPI_PREFIX=$scratch/machine

# vibrato-host of the tree under $1 (the prefix), run from a working folder outside it: it loads
# the tree's own Plugin.so and libraries, and processes a generated WAV file.
check_host_runs() {
  local prefix=$1 host=$1/bin/vibrato-host
  mkdir -p "$scratch/work" && cd "$scratch/work"
  local info
  info=$("$host" info) || fail "vibrato-host info failed"
  grep -qx "name: *Vibrato" <<<"$info" || fail "info gives no name: $info"
  grep -qx "version: *$version" <<<"$info" || fail "info gives no version $version: $info"
  # lib/, or the multiarch folder under it when installed under /usr.
  grep -qE "^library: *$prefix/lib(/[a-z0-9_]+-linux-gnu[a-z0-9_]*)?/vibrato/Plugin.so\$" <<<"$info" ||
    fail "not the tree's Plugin.so: $info"
  local found
  while read -r found; do
    [[ $(realpath "$found") == "$prefix"/lib/*vibrato/* ]] ||
      fail "a stand-in library from outside the tree: $found"
  done < <(ldd "$host" "$(sed -n 's/^library: *//p' <<<"$info")" |
    awk '/lib(winapi|afx)/ { print $3 }')

  sox -q -n -r 44100 -c 2 -b 16 in.wav synth 0.25 sine 440
  "$host" process --quiet in.wav out.wav || fail "vibrato-host process failed"
  [[ $(soxi -c out.wav) == 2 && $(soxi -r out.wav) == 44100 ]] || fail "output format: $(soxi out.wav)"
  (($(soxi -s out.wav) > $(soxi -s in.wav))) || fail "no tail after the input"
  cmp -s in.wav out.wav && fail "output equals the input"
  cd - >/dev/null
}

# No program or library of the tree looks for libraries in the build folder.
check_no_build_paths() {
  local file
  while IFS= read -r -d '' file; do
    if readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -F "$build" > /dev/null; then
      fail "$file has a run path into the build folder"
    fi
  done < <(find "$1" -type f -print0)
}

# The package built into $scratch/package, its one .deb in $deb.
build_package() {
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
  local debs=("$scratch"/package/*.deb)
  ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "not one package: ${debs[*]}"
  deb=${debs[0]}
}

case $mode in
  prefix)
    cmake --install "$build" --prefix "$scratch/first" >/dev/null
    mv "$scratch/first" "$scratch/moved"
    check_no_build_paths "$scratch/moved"
    check_host_runs "$scratch/moved"
    [[ -f $scratch/moved/share/vibrato/languages/German.res ]] || fail "no language module"
    ;;
  package)
    build_package
    debs=("$deb")
    [[ $(dpkg-deb -f "${debs[0]}" Version) == "$version" ]] || fail "package version"
    depends=$(dpkg-deb -f "${debs[0]}" Depends)
    for library in libc6 libstdc++6 libsndfile1 libpugixml1v5 libsqlite3-0; do
      tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$library" ||
        fail "no dependency on $library: $depends"
    done
    dpkg-deb -x "${debs[0]}" "$scratch/root"
    page=$scratch/root/usr/share/man/man1/vibrato-host.1.gz
    gzip -t "$page" 2>/dev/null || fail "no compressed manual page at ${page#"$scratch"/root}"
    zcat "$page" | grep -F "\"vibrato $version\"" > /dev/null || fail "the manual page is not of version $version"
    check_no_build_paths "$scratch/root"
    check_host_runs "$scratch/root/usr"
    doc=$scratch/root/usr/share/doc/vibrato
    grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
      "$doc/copyright" || fail "no machine-readable copyright file"
    grep -qx "License: ISC" "$doc/copyright" || fail "the copyright file names no ISC licence"
    zcat "$doc/changelog.gz" | sed -n 1p | grep -qF "vibrato ($version)" || fail "no changelog of $version"
    # No maintainer scripts: removing the package leaves nothing.
    dpkg-deb -e "${debs[0]}" "$scratch/control"
    for script in preinst postinst prerm postrm triggers; do
      [[ ! -e $scratch/control/$script ]] || fail "a maintainer script: $script"
    done
    # Stripped, with the debug information in the debug-symbols package.
    while IFS= read -r -d '' file; do
      if file -b "$file" | grep ELF > /dev/null; then
        readelf -S "$file" | grep -F .debug_info > /dev/null && fail "${file#"$scratch"/root} is not stripped"
      fi
    done < <(find "$scratch/root" -type f -print0)
    ddebs=("$scratch"/package/*.ddeb)
    [[ -f ${ddebs[0]} ]] || fail "no debug-symbols package"
    grep -q "/usr/lib/debug/.build-id/.*\.debug" <<<"$(dpkg-deb -c "${ddebs[0]}")" ||
      fail "the debug-symbols package holds no debug files"
    # The LADSPA plug-in where Debian's sox looks, and where ffmpeg and Audacity look.
    for folder in "usr/lib/$(gcc -print-multiarch)/ladspa" usr/lib/ladspa; do
      [[ -f $scratch/root/$folder/vibrato.so ]] || fail "no /$folder/vibrato.so"
    done
    if command -v lintian >/dev/null; then
      lintian --fail-on error,warning --suppress-tags-from-file /dev/null "${debs[0]}" \
        >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian"; }
    fi
    ;;
  hosts)
    # The package's files seen where dpkg -i would put them, in a mount namespace of this test
    # alone: the system's /usr/lib with the package's laid over it. The hosts run with their own
    # default search paths.
    if [[ $(id -u) != 0 ]] || ! unshare -m true 2>/dev/null; then
      echo "SKIP: needs root and mount namespaces to lay the package over /usr/lib"
      exit 77
    fi
    build_package
    dpkg-deb -x "$deb" "$scratch/root"
    mkdir -p "$scratch/work"
    cd "$scratch/work"
    sox -q -n -r 48000 -c 2 -b 16 in.wav synth 0.5 sine 300 sine 600
    unset LADSPA_PATH
    cat >run.sh <<'HOSTS'
set -euo pipefail
mount --make-rprivate /
mount -t overlay overlay -o "lowerdir=$1/usr/lib:/usr/lib" /usr/lib
sox -q in.wav sox.wav ladspa vibrato vibrato_stereo 2.3 70 30
ffmpeg -nostdin -hide_banner -loglevel error -y -i in.wav \
  -af 'ladspa=f=vibrato:p=vibrato_stereo:c=c0=2.3|c1=70|c2=30' ffmpeg.wav
HOSTS
    unshare -m bash run.sh "$scratch/root" || fail "sox or ffmpeg did not run the installed plug-in"
    for output in sox.wav ffmpeg.wav; do
      (($(soxi -s "$output") > 0)) || fail "$output is empty"
      cmp -s in.wav "$output" && fail "$output equals the input"
    done
    ;;
  consumer)
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    expected="Vibrato $version depth 37 scale 0.25"
    flags="-Wall -Wextra -Wpedantic -Werror"

    cmake -S "$consumer" -B "$scratch/with-cmake" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$scratch/cmake.log" 2>&1 ||
      { cat "$scratch/cmake.log"; fail "configure with find_package(vibrato) failed"; }
    grep -qE "^vibrato_DIR:PATH=$scratch/prefix/lib(/[a-z0-9_-]+)?/cmake/vibrato\$" \
      "$scratch/with-cmake/CMakeCache.txt" ||
      fail "find_package found another vibrato: $(grep vibrato_DIR "$scratch/with-cmake/CMakeCache.txt")"
    cmake --build "$scratch/with-cmake" || fail "build with find_package(vibrato) failed"
    output=$("$scratch/with-cmake/consumer") || fail "the find_package consumer failed"
    [[ $output == "$expected" ]] || fail "find_package consumer printed: $output"

    PKG_CONFIG_PATH=$(dirname "$(find "$scratch/prefix" -name vibrato.pc)")
    export PKG_CONFIG_PATH
    # shellcheck disable=SC2046
    "$cxx" -std=c++20 $flags $(pkg-config --cflags vibrato) \
      -DPLUGIN_PATH="\"$(pkg-config --variable=plugin vibrato)\"" "$consumer/consumer.cpp" \
      $(pkg-config --libs vibrato) -ldl -o "$scratch/with-pkg-config" ||
      fail "build with pkg-config failed"
    output=$("$scratch/with-pkg-config") || fail "the pkg-config consumer failed"
    [[ $output == "$expected" ]] || fail "pkg-config consumer printed: $output"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "$mode: passed"
