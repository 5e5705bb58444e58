#!/bin/sh
# The Debian package: tools/dist/deb.sh FOLDER builds into FOLDER the source package
# (vt7100-menu_<version>.orig.tar.gz from the tree, the .debian.tar.xz and the .dsc)
# and, from that source unpacked, vt7100-menu_<debian version>_<arch>.deb and its
# -dbgsym package, as a build from the .dsc makes them. DEB_BUILD_OPTIONS is passed on
# (nocheck: the tests are neither built nor run); parallel= defaults to JOBS.
set -eu
out=$(realpath -m "${1:-build-deb}")
cd "$(dirname "$0")/../.."
. tools/dist/common.sh
mkdir -p "$out"
source=$out/vt7100-menu-$version
rm -rf "$source" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo \
    "$out"/*.dsc "$out"/*.orig.tar.* "$out"/*.debian.tar.*
make_orig "$out"
tar -C "$out" -xzf "$out/vt7100-menu_$version.orig.tar.gz"
copy_tree "$out/debian-stage"
mv "$out/debian-stage/debian" "$source/debian"
rm -rf "$out/debian-stage"
cd "$source"
case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=${JOBS:-2}" ;;
esac
export DEB_BUILD_OPTIONS
dpkg-buildpackage -us -uc > "$out/build.log" 2>&1 || {
    tail -60 "$out/build.log" >&2
    exit 1
}
cd "$out"
rm -rf "$source"
ls "$out"/*.dsc "$out"/*.deb
