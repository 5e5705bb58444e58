#!/bin/sh
# make bench: menu against the launchers a user would pick instead (dialog and whiptail,
# each in a dash and in a bash loop), side by side in one table of medians.
#   BENCH_RUNS   runs of each program (default 7)
#   BENCH_BUILD  work folder (default build-bench)
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
runs=${BENCH_RUNS:-7}
work=${BENCH_BUILD:-build-bench}
release=${RELEASE_BUILD:-build-release}

tools/install-deps.sh musl-tools dialog whiptail dash bash python3 python3-pyte procps
mkdir -p "$work"
# The release build, and for comparison the same programs on the system C library.
build() {
    dir=$1
    shift
    if ! RELEASE_BUILD=$dir bench/release.sh "$@" > "$work/$(basename "$dir").log" 2>&1; then
        cat "$work/$(basename "$dir").log"
        exit 1
    fi
}
build "$release"
build "$work/release-system" -DMUSL_SPECS=none

# The first menu screen as the in-memory PC's screen model holds it.
g++ -std=c++17 -O1 -I. -o "$work/screenmodel" bench/screenmodel.cpp \
    pc/sim/*.cpp pc/common/*.cpp menu/*.cpp screen/*.cpp
/usr/bin/python3 -c 'import sys; sys.path.insert(0, "bench"); import driver
open(sys.argv[1], "w").write(driver.menuFile())' "$work/bench.dat"
"$work/screenmodel" "$work/bench.dat" > "$work/model.txt"

libcOf() { sed -n 's/^MENU_LIBC:[A-Z]*=//p' "$1/CMakeCache.txt"; }
libc=$(libcOf "$release")
set -- --menu "menu ($libc)=$top/$release/menu"
if [ "$(libcOf "$work/release-system")" != "$libc" ]; then
    set -- "$@" --menu "menu ($(libcOf "$work/release-system"))=$top/$work/release-system/menu"
fi
if [ -x build/menu ]; then
    set -- "$@" --menu "menu (build/, default)=$top/build/menu"
fi
/usr/bin/python3 bench/driver.py --runs "$runs" --workdir "$top/$work/run" \
    --model "$work/model.txt" "$@"

echo
for dir in "$release" "$work/release-system"; do
    echo "Release build in $dir ($(libcOf "$dir")):"
    for program in menu notice; do
        printf '  %-7s %7d bytes, %s\n' "$program" "$(stat -c %s "$dir/$program")" \
            "$(if readelf -l "$dir/$program" | grep -q INTERP; then echo dynamic; else echo static; fi)"
    done
done
