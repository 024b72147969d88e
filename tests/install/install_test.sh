#!/usr/bin/env bash
# The installed tree, through real installs into scratch folders and real runs of what they hold.
#   install_test.sh prefix   BUILD_DIR VERSION CXX CONSUMER_DIR   cmake --install --prefix, moved
#   install_test.sh package  ...                                   the Debian package, unpacked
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
  grep -qx "library: *$prefix/lib/vibrato/Plugin.so" <<<"$info" ||
    fail "not the tree's Plugin.so: $info"
  local found
  while read -r found; do
    [[ $(realpath "$found") == "$prefix"/lib/vibrato/* ]] ||
      fail "a stand-in library from outside the tree: $found"
  done < <(ldd "$host" "$prefix/lib/vibrato/Plugin.so" | awk '/lib(winapi|afx)/ { print $3 }')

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
    if readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
      fail "$file has a run path into the build folder"
    fi
  done < <(find "$1" -type f -print0)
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
    cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log"; fail "cpack failed"; }
    debs=("$scratch"/package/*.deb)
    ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "not one package: ${debs[*]}"
    [[ $(dpkg-deb -f "${debs[0]}" Version) == "$version" ]] || fail "package version"
    depends=$(dpkg-deb -f "${debs[0]}" Depends)
    for library in libc6 libstdc++6 libsndfile1 libpugixml1v5 libsqlite3-0; do
      tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$library" ||
        fail "no dependency on $library: $depends"
    done
    dpkg-deb -x "${debs[0]}" "$scratch/root"
    page=$scratch/root/usr/share/man/man1/vibrato-host.1.gz
    gzip -t "$page" 2>/dev/null || fail "no compressed manual page at ${page#"$scratch"/root}"
    zcat "$page" | grep -qF "\"vibrato $version\"" || fail "the manual page is not of version $version"
    check_no_build_paths "$scratch/root"
    check_host_runs "$scratch/root/usr"
    ;;
  consumer)
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    expected="Vibrato $version depth 37 scale 0.25"
    flags="-Wall -Wextra -Wpedantic -Werror"

    cmake -S "$consumer" -B "$scratch/with-cmake" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$scratch/cmake.log" 2>&1 ||
      { cat "$scratch/cmake.log"; fail "configure with find_package(vibrato) failed"; }
    grep -qx "vibrato_DIR:PATH=$scratch/prefix/lib/cmake/vibrato" "$scratch/with-cmake/CMakeCache.txt" ||
      fail "find_package found another vibrato: $(grep vibrato_DIR "$scratch/with-cmake/CMakeCache.txt")"
    cmake --build "$scratch/with-cmake" || fail "build with find_package(vibrato) failed"
    output=$("$scratch/with-cmake/consumer") || fail "the find_package consumer failed"
    [[ $output == "$expected" ]] || fail "find_package consumer printed: $output"

    export PKG_CONFIG_PATH=$scratch/prefix/lib/pkgconfig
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
