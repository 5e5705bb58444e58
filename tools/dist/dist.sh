#!/bin/sh
# Every package into one folder (tools/dist/dist.sh dist): the Debian source package
# (the orig tarball of the tree, the .debian.tar.xz, the .dsc), the Debian package and
# its -dbgsym package, the static Linux archive and the DOS zip, each built from scratch
# in build-dist/, then listed with its size and SHA-256.
set -eu
out=$(realpath -m "${1:-dist}")
cd "$(dirname "$0")/../.."
work=build-dist
rm -rf "$work" "$out"
mkdir -p "$work" "$out"
tools/dist/deb.sh "$work/deb" > /dev/null
cp "$work"/deb/*.deb "$work"/deb/*.dsc "$work"/deb/*.orig.tar.gz "$work"/deb/*.debian.tar.* "$out"/
tools/dist/archive.sh "$work/archive" "$out" > /dev/null
tools/dist/doszip.sh "$work/doszip" "$out" > /dev/null
cd "$out"
for file in *; do
    printf '%-44s %9s  %s\n' "$file" "$(stat -c %s "$file")" "$(sha256sum "$file" | cut -d' ' -f1)"
done
