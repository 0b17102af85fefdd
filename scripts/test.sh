#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer (compiler warnings
# are errors here; the benchmarks are built too, so that they keep compiling, but not
# run: scripts/bench.sh runs them), and runs every test; then builds the thread tests with
# ThreadSanitizer and runs them again.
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

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUX_TSAN=ON -DZUX_BENCH=OFF -DZUX_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -L threads --output-on-failure -j"$jobs" --timeout 600
