#!/bin/sh
# What a user sees: MENU.EXE under wine in a terminal (tmux), as wine's own terminal
# console shows it. The menu bar appears, Esc ends the program with status 0.
#   tmux-smoke.sh TEMPLATE IMAGES WINE WINESERVER
set -eu
template=$1
images=$2
wine=$3
wineserver=$4
folder=$(mktemp -d "${TMPDIR:-/tmp}/win-tmux-XXXXXX")
socket="menu-smoke-$$"
finish() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    WINEPREFIX="$folder/prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT
cp -al "$template" "$folder/prefix"
# The wine server rewrites a registry file with other links in place: copies of its own.
for f in "$folder"/prefix/*.reg; do
    cp "$f" "$f.copy" && mv "$f.copy" "$f"
done
printf 'Ledger\r\nReports\r\n' > "$folder/vt7100.dat"
cat > "$folder/run.sh" <<EOS
cd '$folder'
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX='$folder/prefix' WINEDEBUG=-all MENU_PACE=0 LANG=C.UTF-8 LC_ALL=C.UTF-8
# In the terminal's foreground group, or wine could not read the terminal.
timeout --foreground -k 10 120 '$wine' '$images/MENU.EXE'
echo "status=\$?"
sleep 600
EOS
tmux -L "$socket" new-session -d -x 80 -y 25 -s smoke "sh '$folder/run.sh'"

# Polls the pane for a text, up to $2 tenths of a second; false when it did not come.
seen() {
    tries=0
    while ! tmux -L "$socket" capture-pane -p -t smoke | grep -q "$1"; do
        tries=$((tries + 1))
        [ "$tries" -gt "$2" ] && return 1
        sleep 0.1
    done
}
fail() {
    echo "not seen: $1"
    tmux -L "$socket" capture-pane -p -t smoke
    exit 1
}
seen 'Ledger  Reports' 900 || fail 'the menu bar'
# wine's terminal console holds a lone Esc back as the start of a sequence until more
# comes: another Esc, a while later, lets the first one go.
presses=0
until seen 'status=0' 50; do
    presses=$((presses + 1))
    [ "$presses" -gt 18 ] && fail 'status=0 after Esc'
    tmux -L "$socket" send-keys -t smoke Escape
done
