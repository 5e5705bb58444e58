#!/bin/sh
# Builds the release programs with the release preset: menu and notice linked
# statically against musl (or the system C library where musl is not installed; see
# cmake/musl.cmake), in RELEASE_BUILD (default build-release, the preset's folder), and
# checks their hardening (tools/check-hardening.sh): a program that fails the check
# fails the build. Further arguments go to the configure, e.g. -DMUSL_SPECS=none for the
# system C library.
#
# The folder is configured afresh every time, with the released hardening switches
# forced on: the toolchain file turns the switches into compiler and linker flags at a
# folder's first configure only, so a folder configured once with a switch off (by hand,
# by bench/hardening.sh, by an older tree) would otherwise build an unhardened program.
set -e
cd "$(dirname "$0")/.."
build=${RELEASE_BUILD:-build-release}
cmake --preset release -B "$build" --fresh "$@" \
    -DMENU_RELRO=ON -DMENU_STACK_PROTECTOR=ON -DMENU_FORTIFY=ON
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if ! tools/check-hardening.sh "$build/menu" "$build/notice"; then
    echo "release: $build/menu or $build/notice is not hardened as released; not shipped" >&2
    exit 1
fi
