# What the tests share, sourced: a program in a terminal of 80 x 25 of its own (a tmux
# server on a socket in the test's folder), keys sent to it, its screen read, and its
# exit status. Every wait has a generous limit: a loaded testbed is slow, not broken.
set -eu
# The screen is read as UTF-8 (C.UTF-8 is in every Debian system).
export LC_ALL=C.UTF-8

work=${AUTOPKGTEST_TMP:-$(mktemp -d)}
socket=$work/tmux.socket
limit=${VT7100_TEST_WAIT:-60}

t() { tmux -u -S "$socket" "$@"; }

stop_terminal() { t kill-server > /dev/null 2>&1 || true; }
trap stop_terminal EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- the screen:" >&2
    t capture-pane -p -t test >&2 2>/dev/null || true
    exit 1
}

# start COMMAND...: the command run by sh in the terminal, its status then written to
# $work/status. TERM inside is tmux's own.
start() {
    rm -f "$work/status"
    printf '%s\n' "$*; echo \$? > '$work/status'" > "$work/run.sh"
    t -f /dev/null new-session -d -s test -x 80 -y 25 "sh '$work/run.sh'"
    t set-option -t test remain-on-exit on > /dev/null
}

screen_text() { t capture-pane -p -t test; }

# row N (0 to 24) of the screen
row() { screen_text | sed -n "$(($1 + 1))p"; }

# wait_for DESCRIPTION SHELL-TEST: until the test (run with the screen on its standard
# input) holds, or the limit passes.
wait_for() {
    what=$1
    shift
    tries=$((limit * 10))
    while [ $tries -gt 0 ]; do
        if screen_text | sh -c "$1" > /dev/null 2>&1; then
            return 0
        fi
        tries=$((tries - 1))
        sleep 0.1
    done
    fail "waited ${limit}s for $what"
}

keys() { t send-keys -t test "$@"; }

# exit_status: the program's status, once it has ended.
exit_status() {
    tries=$((limit * 10))
    while [ ! -s "$work/status" ]; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || fail "waited ${limit}s for the program to end"
        sleep 0.1
    done
    cat "$work/status"
}
