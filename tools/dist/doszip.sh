#!/bin/sh
# The DOS package: tools/dist/doszip.sh WORK OUTPUT-FOLDER builds MENU.COM and NOTICE.COM
# with the dos preset in WORK/dos and writes OUTPUT-FOLDER/vtmenu.zip (FreeDOS names a
# package's zip after the package; the version is in its APPINFO/VTMENU.LSM).
set -eu
work=$(realpath -m "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/../.."
. tools/dist/common.sh
mkdir -p "$work" "$out"
cmake --preset dos -B "$work/dos" > "$work/dos-configure.log"
cmake --build "$work/dos" -j "${JOBS:-2}" --target MENU.elf NOTICE.elf > "$work/dos-build.log"
rm -rf "$work/source"
copy_tree "$work/source"
python3 tools/dist/doszip.py "$work/dos" "$work/source" "$version" "$out/vtmenu.zip"
echo "$out/vtmenu.zip"
