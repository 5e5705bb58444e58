#!/bin/sh
# The Debian package: tools/dist/deb.sh FOLDER builds vt7100-menu_<version>_<arch>.deb
# (and its -dbgsym package) into FOLDER from a copy of the tree, since
# dpkg-buildpackage writes its results beside the source folder.
set -eu
out=$(realpath -m "${1:-build-deb}")
cd "$(dirname "$0")/../.."
. tools/dist/common.sh
changelog=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$changelog" != "$version" ]; then
    echo "debian/changelog is at $changelog, CMakeLists.txt at $version: add a changelog entry" >&2
    exit 1
fi
mkdir -p "$out"
source=$out/vt7100-menu-$version
rm -rf "$source" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
copy_tree "$source"
cd "$source"
DEB_BUILD_OPTIONS="parallel=${JOBS:-2}" dpkg-buildpackage -us -uc -b > "$out/build.log" 2>&1 || {
    tail -40 "$out/build.log" >&2
    exit 1
}
cd "$out"
rm -rf "$source"
ls "$out"/*.deb
