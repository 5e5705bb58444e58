#!/bin/sh
# make bench: menu against the launchers a user would pick instead (dialog and whiptail,
# each in a dash and in a bash loop), side by side in one table of medians; then the
# cost of one choose-run-return cycle of each menu, and the same programs by the hundred
# at once (the scale section: memory and kernel cost per session, see bench/scale.py),
# and bytes and time to the menu over slow serial lines (bench/slowline.py).
#   BENCH_RUNS      runs of each program (default 7)
#   BENCH_SESSIONS  sessions of each program at once in the scale section (default 500;
#                   0 leaves the section out)
#   BENCH_CYCLES    choose-run-return cycles of each menu (default 200)
#   BENCH_SLOW_RUNS runs of each program on each speed of the slow-line table (default 3;
#                   0 leaves the table out)
#   BENCH_BUILD     work folder (default build-bench)
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
runs=${BENCH_RUNS:-7}
sessions=${BENCH_SESSIONS:-500}
cycles=${BENCH_CYCLES:-200}
slowRuns=${BENCH_SLOW_RUNS:-3}
work=${BENCH_BUILD:-build-bench}
release=${RELEASE_BUILD:-build-release}

tools/install-deps.sh musl-tools dialog whiptail dash bash python3 python3-pyte procps
mkdir -p "$work"
# The release build, and for comparison the same programs on the system C library.
build() {
    dir=$1
    shift
    if ! RELEASE_BUILD=$dir tools/release.sh "$@" > "$work/$(basename "$dir").log" 2>&1; then
        cat "$work/$(basename "$dir").log"
        exit 1
    fi
}
build "$release"
build "$work/release-system" -DMUSL_SPECS=none

bench/model.sh "$work"

libcOf() { sed -n 's/^MENU_LIBC:[A-Z]*=//p' "$1/CMakeCache.txt"; }
libc=$(libcOf "$release")
set -- --menu "menu ($libc)=$top/$release/menu"
if [ "$(libcOf "$work/release-system")" != "$libc" ]; then
    set -- "$@" --menu "menu ($(libcOf "$work/release-system"))=$top/$work/release-system/menu"
fi
if [ -x build/menu ]; then
    # A development build: not what a host would run by the hundred.
    set -- "$@" --menu "menu (build/, default)=$top/build/menu" \
        --no-scale "menu (build/, default)"
fi
/usr/bin/python3 bench/driver.py --runs "$runs" --workdir "$top/$work/run" \
    --model "$work/model.txt" --sessions "$sessions" --cycles "$cycles" "$@"

# Over serial lines of 2400 to 38400 baud: the reveal fitted to the line (bench/slowline.py).
if [ "$slowRuns" -gt 0 ]; then
    /usr/bin/python3 bench/slowline.py --menu "$top/$release/menu" --runs "$slowRuns" \
        --workdir "$top/$work/slow"
fi

echo
for dir in "$release" "$work/release-system"; do
    echo "Release build in $dir ($(libcOf "$dir")):"
    for program in menu notice; do
        printf '  %-7s %7d bytes, %s\n' "$program" "$(stat -c %s "$dir/$program")" \
            "$(if readelf -l "$dir/$program" | grep -q INTERP; then echo dynamic; else echo static; fi)"
    done
done
