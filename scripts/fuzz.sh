#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, AddressSanitizer, UBSan) and runs each
# for a bounded time from its seed corpus in tests/fuzz/<target>/. Inputs it finds go to
# build/fuzz/corpus/<target>/ and crashing ones to build/fuzz/crashes/; any crash fails the run.
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
scripts/install-deps.sh --fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in tests/fuzz/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
mkdir -p build/fuzz/crashes
failed=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  log="build/fuzz/$t.log"
  if build/fuzz/tests/fuzz/"fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/crashes/$t-" \
    "build/fuzz/corpus/$t" "tests/fuzz/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s"
  else
    failed+=("$t")
    echo "fuzz $t: FAILED, see $log and build/fuzz/crashes/"
    grep -E "ERROR|fuzz property failed|Test unit written" "$log" | head -5 || true
  fi
done
if ((${#failed[@]})); then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
