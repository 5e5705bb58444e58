#!/bin/sh
# Builds the release programs: menu and notice linked statically against musl (or the
# system C library where musl is not installed; see cmake/musl.cmake), in
# RELEASE_BUILD (default build-release). Further arguments go to the first configure,
# e.g. -DMUSL_SPECS=none for the system C library.
set -e
cd "$(dirname "$0")/.."
build=${RELEASE_BUILD:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/musl.cmake -DMENU_TESTS=OFF \
          -DCMAKE_BUILD_TYPE=MinSizeRel "$@"
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target menu notice
