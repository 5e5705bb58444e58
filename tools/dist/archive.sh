#!/bin/sh
# The static Linux archive: tools/dist/archive.sh WORK OUTPUT-FOLDER builds the release
# programs with the release preset in WORK/release and writes
# OUTPUT-FOLDER/menu-<version>-<arch>-linux.tar.gz: bin/menu, bin/notice, the man
# pages and the sample under share/, and a README. Same commit, same bytes: the entries
# sorted, owned by 0:0, all of the last commit's time, gzip without a name or time.
set -eu
work=$(realpath -m "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/../.."
. tools/dist/common.sh
mkdir -p "$work" "$out"
RELEASE_BUILD=$work/release tools/release.sh > "$work/release.log"
libc=$(sed -n 's/^MENU_LIBC:STRING=//p' "$work/release/CMakeCache.txt")
if [ "$libc" = system-dynamic ]; then
    echo "the release build is linked dynamically (no musl, no static libc): no archive" >&2
    exit 1
fi
arch=$(gcc -dumpmachine | cut -d- -f1)
name=menu-$version-$arch-linux
stage=$work/stage
rm -rf "$stage"
DESTDIR=$stage/$name cmake --install "$work/release" --prefix / > "$work/install.log"
sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" -e "s/@LIBC@/$libc/g" \
    tools/dist/README.archive > "$stage/$name/README"
tar -C "$stage" --sort=name --format=ustar --owner=0 --group=0 --numeric-owner \
    --mode='u+rwX,go+rX,go-w' --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" |
    gzip -9 -n > "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
