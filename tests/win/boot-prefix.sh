#!/bin/sh
# Boots the wine prefix that the Windows tests clone: once, headless, kept while wine's
# own files are older than it.
#   boot-prefix.sh FOLDER WINEBOOT WINESERVER
set -e
folder=$1
wineboot=$2
wineserver=$3
stamp="$folder/.booted"
if [ -f "$stamp" ] && [ "$stamp" -nt "$wineboot" ]; then
    exit 0
fi
rm -rf "$folder"
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$folder" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
timeout -k 10 300 "$wineboot" -i > /dev/null 2>&1
# Every file of the prefix written before it is cloned.
timeout -k 10 60 "$wineserver" -w || true
touch "$stamp"
