#!/bin/sh
# bench/hardening.sh: the release build with each hardening switch of cmake/musl.cmake
# on alone, all off and as released, measured in one run of the bench's driver (medians
# of BENCH_RUNS runs): size, ready time to the first menu screen, resident memory while
# waiting for a key and while a command runs.
#   BENCH_RUNS   runs of each program (default 7)
#   BENCH_BUILD  work folder (default build-bench)
set -e
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-7}
work=${BENCH_BUILD:-build-bench}/hardening

tools/install-deps.sh musl-tools python3 python3-pyte procps binutils
mkdir -p "$work"
off="-DMENU_RELRO=OFF -DMENU_STACK_PROTECTOR=OFF -DMENU_FORTIFY=OFF -DMENU_STATIC_PIE=OFF"
variants="none relro ssp fortify pie released all"
flags() {
    case $1 in
    none) echo "$off" ;;
    relro) echo "$off -DMENU_RELRO=ON" ;;
    ssp) echo "$off -DMENU_STACK_PROTECTOR=ON" ;;
    fortify) echo "$off -DMENU_FORTIFY=ON" ;;
    pie) echo "$off -DMENU_STATIC_PIE=ON" ;;
    released) echo "" ;;
    all) echo "-DMENU_RELRO=ON -DMENU_STACK_PROTECTOR=ON -DMENU_FORTIFY=ON -DMENU_STATIC_PIE=ON" ;;
    esac
}
set --
for v in $variants; do
    dir=$work/$v
    rm -rf "$dir"
    # Configured and built here, not by tools/release.sh, which forces the released
    # switches and fails a program without them.
    # shellcheck disable=SC2046
    if ! { cmake --preset release -B "$dir" $(flags "$v") &&
           cmake --build "$dir" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"; } > "$work/$v.log" 2>&1; then
        cat "$work/$v.log"
        exit 1
    fi
    set -- "$@" --menu "$v=$(cd "$dir" && pwd)/menu"
done

# The first screen as the in-memory PC holds it, as for bench/run.sh: it tells a page
# that a switch costs from the stack's run-to-run spread.
bench/model.sh "$work"
mkdir -p "$work/run"
/usr/bin/python3 bench/driver.py --runs "$runs" --workdir "$(cd "$work/run" && pwd)" --peers "" \
    --model "$work/model.txt" "$@"

echo
echo "Release variants (menu, notice: bytes; RELRO: the segment's size and whether the"
echo "running program has it read-only; canaries: menu's own functions with a stack check):"
for v in $variants; do
    dir=$work/$v
    printf '  %-9s menu %6d  notice %6d  %s  %s\n' "$v" "$(stat -c %s "$dir/menu")" \
        "$(stat -c %s "$dir/notice")" "$(readelf -h "$dir/menu" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" \
        "$(tools/check-hardening.sh --describe "$dir/menu")"
done
if cmp -s "$work/none/menu" "$work/fortify/menu"; then
    echo "  fortify builds a program identical to none: the C library has no fortified functions"
fi
