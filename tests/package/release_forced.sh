#!/bin/sh
# make release on a folder configured before with the hardening switched off still
# builds the hardened programs, and a configure that undoes the hardening behind the
# switches' back fails the release instead of shipping it.
#   tests/package/release_forced.sh WORK
set -eu
work=$(realpath -m "$1")
cd "$(dirname "$0")/../.."
dir=$work/release
rm -rf "$work"
mkdir -p "$work"

# A folder as a measurement or an older tree leaves it: RELRO and the canaries off.
cmake --preset release -B "$dir" -DMENU_RELRO=OFF -DMENU_STACK_PROTECTOR=OFF > "$work/off.log"
cmake --build "$dir" > "$work/off-build.log"
if tools/check-hardening.sh "$dir/menu" > "$work/off-check.log" 2>&1; then
    echo "FAIL: the folder configured with the switches off built a hardened program" >&2
    exit 1
fi

if ! RELEASE_BUILD=$dir tools/release.sh > "$work/release.log" 2>&1; then
    cat "$work/release.log" >&2
    echo "FAIL: make release on the folder configured with the switches off failed" >&2
    exit 1
fi
for program in menu notice; do
    readelf -lW "$dir/$program" | grep -q GNU_RELRO ||
        { echo "FAIL: $program has no GNU_RELRO segment after make release" >&2; exit 1; }
done
tools/check-hardening.sh "$dir/menu" "$dir/notice"

# Linker flags given by hand replace the toolchain's, the hardening with them: the
# release must fail, and say why.
if RELEASE_BUILD=$dir tools/release.sh -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,norelro \
        > "$work/undone.log" 2>&1; then
    echo "FAIL: a release without RELRO succeeded" >&2
    exit 1
fi
grep -q "not hardened as released" "$work/undone.log" ||
    { cat "$work/undone.log" >&2; echo "FAIL: the failed release said nothing" >&2; exit 1; }
echo "PASS"
