#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer (compiler warnings
# are errors here; the benchmarks are built too, so that they keep compiling, but not
# run: scripts/bench.sh runs them), and runs every test; then runs each fuzz target a
# few seconds from its kept corpus; then builds the thread tests with ThreadSanitizer
# and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUX_SANITIZE=ON -DZUX_BENCH=ON -DZUX_WERROR=ON -DZUX_COMPACT=ON >/dev/null
cmake --build build-check -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-check --output-on-failure -j"$jobs" --timeout 600
# A machine short of disk (CI) gives the first build's space back before the second.
if [ "${ZUX_FREE_BUILDS:-0}" = 1 ]; then rm -rf build-check; fi

# The readers under fuzzing: each fuzz target (terminal input, evaluator, table
# files, table writes, JSON) runs a few seconds from its kept corpus in
# fuzz/corpus/<target>, so that a change that breaks a reader fails here. New
# inputs and any crash go to a scratch folder; the corpus stays as committed.
fuzzers=(fuzz_console_input fuzz_eval fuzz_xbase_files fuzz_xbase_write fuzz_json)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZUX_FUZZ=ON -DZUX_TESTS=OFF -DZUX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target "${fuzzers[@]}"
scratch=$(mktemp -d)
for f in "${fuzzers[@]}"; do
  mkdir -p "$scratch/$f"
  if ! "build-fuzz/fuzz/$f" -max_total_time="${ZUX_FUZZ_SECONDS:-6}" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$f-" "$scratch/$f" "fuzz/corpus/$f" >"$scratch/$f.log" 2>&1; then
    tail -n 60 "$scratch/$f.log"
    echo "fuzz target $f failed; the input is in $scratch" >&2
    exit 1
  fi
done
rm -rf "$scratch"
if [ "${ZUX_FREE_BUILDS:-0}" = 1 ]; then rm -rf build-fuzz; fi

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUX_TSAN=ON -DZUX_BENCH=OFF -DZUX_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -L threads --output-on-failure -j"$jobs" --timeout 600
