#!/bin/sh
# Fuzzes the menu file loader and the terminfo reader with libFuzzer for the given
# number of seconds in all (default 600), a third each to the loader over the PC's
# reader, the loader over the host layers' reader, and the terminfo reader with the
# expander of its strings: builds the targets with clang, ASan and UBSan in build-fuzz,
# fuzzes one process at a time on each target's seed corpus, merges the inputs that
# found new coverage into that corpus (tests/fuzz/corpus, tests/fuzz/terminfo-corpus)
# and prints the figures. A fault stops the run with its input saved under
# build-fuzz/artifacts and the exit status 1.
set -eu
seconds=${1:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz
artifacts=$build/artifacts

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENU_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target menufile_fuzzer menufile_host_fuzzer terminfo_fuzzer \
    -j "$(nproc 2>/dev/null || echo 2)"
mkdir -p "$artifacts"

# target, its seed corpus, its dictionary, the longest input, where what this and earlier
# runs found is kept between runs
targets="menufile_fuzzer corpus menufile.dict 6000 new-inputs
menufile_host_fuzzer corpus menufile.dict 6000 new-inputs
terminfo_fuzzer terminfo-corpus terminfo.dict 8192 new-terminfo-inputs"
share=$((seconds / 3))

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
while read -r target seeds dict longest found; do
    fuzzer=$build/tests/fuzz/$target
    corpus=$root/tests/fuzz/$seeds
    work=$build/$found
    log=$build/$target.log
    mkdir -p "$work"
    echo "$target: fuzzing for $share s; log in $log"
    status=0
    "$fuzzer" -max_total_time="$share" -timeout=10 -max_len="$longest" -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/$dict" -artifact_prefix="$artifacts/" \
        -print_final_stats=1 "$work" "$corpus" >"$log" 2>&1 || status=$?

    grep -E '^#[0-9]+.*(INITED|DONE)' "$log" | sed 's/^/  /' || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
        "$log" | sed 's/^/  /' || true
    if [ "$status" -ne 0 ]; then
        echo "the fuzzer stopped with status $status: a fault; the input is in $artifacts:"
        grep -E -m 5 'ERROR|menu file fuzz|terminfo fuzz|SUMMARY|Test unit written' "$log" || true
        echo "minimise it with: $fuzzer -minimize_crash=1 -runs=20000 <input>"
        exit 1
    fi
done <<END
$targets
END

# Only the inputs that reach code the corpus does not reach join it (edges, not hit
# counts, so that the corpus stays small enough to run in every test run).
while read -r target seeds dict longest found; do
    corpus=$root/tests/fuzz/$seeds
    before=$(ls "$corpus" | wc -l)
    "$build/tests/fuzz/$target" -merge=1 -use_counters=0 -max_len="$longest" -timeout=10 \
        "$corpus" "$build/$found" >"$build/merge-$target.log" 2>&1
    after=$(ls "$corpus" | wc -l)
    echo "  $seeds after $target: $before files before, $after after the merge" \
        "($(du -sk "$corpus" | cut -f1) KB)"
done <<END
$targets
END
