#!/bin/sh
# Builds the release programs with the release preset: menu and notice linked
# statically against musl (or the system C library where musl is not installed; see
# cmake/musl.cmake), in RELEASE_BUILD (default build-release, the preset's folder).
# Further arguments go to the first configure, e.g. -DMUSL_SPECS=none for the system C
# library.
set -e
cd "$(dirname "$0")/.."
build=${RELEASE_BUILD:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset release -B "$build" "$@"
fi
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# The hardening that cmake/musl.cmake gives the release, checked on the programs built
# (not when a switch has been turned off for a measurement).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ "$(cached MENU_RELRO)" = ON ] && [ "$(cached MENU_STACK_PROTECTOR)" = ON ] &&
   [ "$(uname -m)" = x86_64 ]; then
    tools/check-hardening.sh "$build/menu" "$build/notice"
fi
