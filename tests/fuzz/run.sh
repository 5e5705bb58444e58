#!/bin/sh
# Fuzzes the menu file loader with libFuzzer for the given number of seconds (default
# 600), half of them over the PC's reader and half over the host layers' reader: builds
# the targets with clang, ASan and UBSan in build-fuzz, fuzzes one process at a time on
# the seed corpus, merges the inputs that found new coverage into
# tests/fuzz/corpus and prints the figures. A fault stops the run with its input saved
# under build-fuzz/artifacts and the exit status 1.
set -eu
seconds=${1:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz
corpus=$root/tests/fuzz/corpus
work=$build/new-inputs        # what this and earlier runs found, kept between runs
artifacts=$build/artifacts

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENU_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target menufile_fuzzer menufile_host_fuzzer -j "$(nproc 2>/dev/null || echo 2)"
mkdir -p "$work" "$artifacts"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in menufile_fuzzer menufile_host_fuzzer; do
    fuzzer=$build/tests/fuzz/$target
    log=$build/$target.log
    echo "$target: fuzzing for $((seconds / 2)) s; log in $log"
    status=0
    "$fuzzer" -max_total_time="$((seconds / 2))" -timeout=10 -max_len=6000 -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/menufile.dict" -artifact_prefix="$artifacts/" \
        -print_final_stats=1 "$work" "$corpus" >"$log" 2>&1 || status=$?

    grep -E '^#[0-9]+.*(INITED|DONE)' "$log" | sed 's/^/  /' || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
        "$log" | sed 's/^/  /' || true
    if [ "$status" -ne 0 ]; then
        echo "the fuzzer stopped with status $status: a fault; the input is in $artifacts:"
        grep -E -m 5 'ERROR|menu file fuzz|SUMMARY|Test unit written' "$log" || true
        echo "minimise it with: $fuzzer -minimize_crash=1 -runs=20000 <input>"
        exit 1
    fi
done

# Only the inputs that reach code the corpus does not reach join it (edges, not hit
# counts, so that the corpus stays small enough to run in every test run).
before=$(ls "$corpus" | wc -l)
for target in menufile_fuzzer menufile_host_fuzzer; do
    "$build/tests/fuzz/$target" -merge=1 -use_counters=0 -max_len=6000 -timeout=10 "$corpus" \
        "$work" >"$build/merge-$target.log" 2>&1
done
after=$(ls "$corpus" | wc -l)
echo "  corpus: $before files before, $after after the merge ($(du -sk "$corpus" | cut -f1) KB)"
