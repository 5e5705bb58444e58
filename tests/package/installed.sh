#!/bin/sh
# The package installed, in a testbed of its own: a minimal system of this machine's
# Debian release made by mmdebstrap from the Debian mirror (nothing is installed on this
# machine). First the package's autopkgtest (debian/tests), through autopkgtest's chroot
# backend inside a mount namespace of its own (its /dev, /proc and /sys mounts end with
# it); then, in the same system, the administrator's /etc/vt7100/vt7100.dat through a
# reinstall, a remove and a purge: the package ships no such file, so dpkg must leave it
# as written, and /etc/shells without menu. Needs root, for mmdebstrap and chroot.
#   tests/package/installed.sh WORK DEB-FOLDER
# Ends with 77 (skipped) where it cannot run, 1 on a failed or skipped test.
set -eu
work=$(realpath -m "$1")
debs=$(realpath -m "$2")
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the chroot testbed needs root"
    exit 77
fi
for tool in mmdebstrap autopkgtest unshare dpkg-source; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
dsc=$(ls "$debs"/vt7100-menu_*.dsc)
deb=$(ls "$debs"/vt7100-menu_*.deb)
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

rm -rf "$work"
mkdir -p "$work"
testbed=$work/testbed
# dpkg-dev: autopkgtest reads the tests from the unpacked source on the testbed; the
# package lists are kept, so that autopkgtest installs the tests' Depends from the
# mirror as Debian's CI does.
if ! mmdebstrap --variant=minbase --include=dpkg-dev --skip=cleanup/apt/lists \
        "$suite" "$testbed" > "$work/mmdebstrap.log" 2>&1; then
    tail -30 "$work/mmdebstrap.log" >&2
    echo "FAIL: mmdebstrap could not make a $suite testbed" >&2
    exit 1
fi
cp /etc/resolv.conf "$testbed/etc/resolv.conf"
dpkg-source -x "$dsc" "$work/source" > "$work/dpkg-source.log"

status=0
unshare --mount --propagation private sh -c '
    testbed=$1; shift
    mount --rbind /dev "$testbed/dev" &&
    mount -t proc proc "$testbed/proc" &&
    mount -t sysfs sysfs "$testbed/sys" &&
    exec autopkgtest "$@" -- chroot "$testbed"' sh "$testbed" \
    --output-dir "$work/out" --summary-file "$work/summary" \
    "$deb" "$work/source/" > "$work/autopkgtest.log" 2>&1 || status=$?
cat "$work/summary" 2>/dev/null || true
if [ "$status" != 0 ]; then
    tail -80 "$work/autopkgtest.log" >&2
    echo "FAIL: autopkgtest ended with status $status (2: a test skipped, 4: a test failed)" >&2
    exit 1
fi
passed=$(grep -c " PASS" "$work/summary" || true)
expected=$(grep -c "^Tests:" "$work/source/debian/tests/control")
if [ "$passed" != "$expected" ]; then
    echo "FAIL: $passed of the $expected tests of debian/tests/control passed" >&2
    exit 1
fi
echo "autopkgtest: $passed tests passed"

cp "$deb" "$testbed/tmp/package.deb"
if ! chroot "$testbed" sh -eu -c '
    file=/etc/vt7100/vt7100.dat
    printf "SET TEXT \"Written by the administrator\"\nls\n" > $file
    cp $file /tmp/written
    same() { cmp -s $file /tmp/written || { echo "FAIL: $1 changed or removed $file"; exit 1; }; }
    dpkg -i /tmp/package.deb > /dev/null; same "a reinstall"
    if grep -q menu /etc/shells; then echo "FAIL: menu is in /etc/shells"; exit 1; fi
    dpkg -r vt7100-menu > /dev/null; same "removing the package"
    dpkg -P vt7100-menu > /dev/null; same "purging the package"
    ' > "$work/admin.log" 2>&1; then
    cat "$work/admin.log" >&2
    rm -rf "$testbed"
    exit 1
fi
rm -rf "$testbed"
echo "the administrator's file kept through a reinstall, a remove and a purge"
echo "PASS"
