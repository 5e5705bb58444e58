#!/bin/sh
# Installs, from Debian's packages, whatever the build and the tests need and this
# machine lacks. Runs apt-get only when something is missing.
set -e
need=""
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in "$@"; do
    have_pkg "$pkg" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "installing:$need"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
# Another apt-get (a parallel build) may hold the lock: wait for it rather than fail.
lock="-o DPkg::Lock::Timeout=900"
$SUDO apt-get $lock update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get $lock install -y -qq --no-install-recommends $need
