#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs every libFuzzer target of a fuzz build for a while on its committed seed corpus.
# Usage: scripts/fuzz.sh BIN_DIR [SECONDS_PER_TARGET]
# New inputs go to a work corpus beside the build, never into the committed seeds; a crash leaves
# its input in the work folder and makes this script fail.
set -euo pipefail
bin=${1:?usage: scripts/fuzz.sh BIN_DIR [SECONDS]}
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$bin/../fuzz-work"
status=0
for target in "$bin"/fuzz_*; do
  name=${target##*/fuzz_}
  seeds="$root/tests/fuzz/corpus/$name"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts" "$work/$name/tmp"
  echo "fuzz: $name for ${seconds}s"
  if ! TMPDIR="$work/$name/tmp" ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" "$seeds" \
      >"$work/$name/log" 2>&1; then
    echo "fuzz: $name FAILED; see $work/$name/log and $work/$name/artifacts/" >&2
    tail -40 "$work/$name/log" >&2
    status=1
  fi
  rm -rf "${work:?}/$name/tmp"
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|cov: ' "$work/$name/log" | tail -3 || true
done
exit $status
