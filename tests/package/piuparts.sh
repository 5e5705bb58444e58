#!/bin/sh
# piuparts on the package as built: installed into a minimal system of this machine's
# Debian release (a base tarball made by mmdebstrap from the Debian mirror), removed and
# purged, with piuparts's checks of what is left behind or changed. Needs root.
#   tests/package/piuparts.sh WORK DEB-FOLDER
# Ends with 77 (skipped) where it cannot run.
set -eu
work=$(realpath -m "$1")
debs=$(realpath -m "$2")
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: piuparts needs root"
    exit 77
fi
for tool in mmdebstrap piuparts; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
deb=$(ls "$debs"/vt7100-menu_*.deb)
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
rm -rf "$work"
mkdir -p "$work"
if ! mmdebstrap --variant=minbase "$suite" "$work/base.tar.gz" > "$work/mmdebstrap.log" 2>&1; then
    tail -30 "$work/mmdebstrap.log" >&2
    echo "FAIL: mmdebstrap could not make a $suite base tarball" >&2
    exit 1
fi
if ! piuparts -d "$suite" -b "$work/base.tar.gz" --tmpdir "$work" "$deb" > "$work/piuparts.log" 2>&1; then
    grep -E "ERROR|FAIL" "$work/piuparts.log" | tail -40 >&2
    echo "FAIL: piuparts (the whole log: $work/piuparts.log)" >&2
    exit 1
fi
rm -f "$work/base.tar.gz"
grep "INFO: PASS" "$work/piuparts.log"
