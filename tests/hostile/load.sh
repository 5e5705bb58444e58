#!/bin/sh
# The long runs of the load tests, with the figures they print:
#   10,000 cycles of choose-run-return in one menu run (the free-space figure, the
#   resident set and the open descriptors at the start and the end, cycles a second),
#   1,000 runs of notice with 1,001 keys typed ahead (no key lost, runs a second).
# The test suite runs the same tests with 1,000 cycles and 300 notice runs.
#
#   tests/hostile/load.sh [BUILD_DIR]        (default: build)
#   CYCLES=... RUNS=... tests/hostile/load.sh
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target hostile_tests menu notice hostile_jobctl
HOSTILE_LOAD_CYCLES=${CYCLES:-10000} HOSTILE_NOTICE_RUNS=${RUNS:-1000} \
    "$build/tests/hostile/hostile_tests" --gtest_filter='Load.*'
