#!/bin/sh
# Checks the hardening of release programs (cmake/musl.cmake):
#   - RELRO: a PT_GNU_RELRO segment, and while menu runs its pages are read-only;
#   - the stack protector: functions of the program's own code (C++, from the link map
#     PROGRAM.map that the release link writes) check a stack canary (%fs:0x28) before
#     they return.
#   tools/check-hardening.sh PROGRAM...          status 1 unless every program has both
#   tools/check-hardening.sh --describe PROGRAM  one line of what it has, status 0
# The programs are stripped, so the functions are found through the map and looked at
# in the disassembly of the program itself, on x86-64 (where the canary is %fs:0x28);
# elsewhere RELRO alone is checked and the canaries are said to be unchecked.
set -e
describe=
if [ "$1" = --describe ]; then
    describe=1
    shift
fi
fail=0
for program in "$@"; do
    relro=$(readelf -lW "$program" | awk '$1 == "GNU_RELRO" { print $3, $6 }')
    runtime="no RELRO segment"
    if [ -n "$relro" ] && [ "$(basename "$program")" != menu ]; then
        # Only menu can be made to wait without a terminal; the start is the same.
        runtime="RELRO segment of $(($(echo "$relro" | cut -d' ' -f2))) bytes (not run)"
    elif [ -n "$relro" ]; then
        # A run that stays a while: menu reading a named pipe whose writer says nothing.
        dir=$(mktemp -d)
        mkfifo "$dir/menu.fifo"
        exec 3<> "$dir/menu.fifo"
        "$program" "$dir/menu.fifo" > /dev/null 2>&1 < /dev/null &
        pid=$!
        tries=0
        until ls -l "/proc/$pid/fd" 2>/dev/null | grep -q menu.fifo || [ $tries -ge 200 ]; do
            sleep 0.05
            tries=$((tries + 1))
        done
        runtime=$(awk -v relro="$relro" -v exe="$(readlink -f "$program")" '
            function hex(s,    n, i, c) {
                n = 0; s = tolower(s); sub(/^0x/, "", s)
                for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; n = n * 16 + c }
                return n
            }
            BEGIN { split(relro, r, " "); vaddr = hex(r[1]); size = hex(r[2]); base = -1 }
            $6 == exe {
                split($1, range, "-"); from = hex(range[1]); to = hex(range[2])
                if (base < 0) base = from
                n++; start[n] = from; stop[n] = to; perms[n] = $2
            }
            END {
                if (n == 0) { print "not seen running"; exit }
                # A program that is not position-independent is mapped where it was linked.
                bias = vaddr >= base ? 0 : base
                lo = int((bias + vaddr) / 4096) * 4096; hi = int((bias + vaddr + size) / 4096) * 4096
                if (hi <= lo) { print "RELRO smaller than a page"; exit }
                for (a = lo; a < hi; a += 4096) {
                    ok = 0
                    for (i = 1; i <= n; i++) if (a >= start[i] && a < stop[i] && perms[i] ~ /^r-/) ok = 1
                    if (!ok) { print "RELRO still writable while running"; exit }
                }
                printf "RELRO %d bytes, read-only while running\n", size
            }' "/proc/$pid/maps" 2>/dev/null || echo "not seen running")
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        exec 3>&-
        rm -rf "$dir"
    fi
    canaries="no link map"
    if [ "$(uname -m)" != x86_64 ]; then
        canaries="stack canaries not checked on $(uname -m)"
    elif [ -f "$program.map" ]; then
        canaries=$(objdump -d --no-show-raw-insn "$program" | awk '
            function hex(s,    n, i, c) {
                n = 0; s = tolower(s); sub(/^0x/, "", s)
                for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; n = n * 16 + c }
                return n
            }
            FNR == NR {
                # .text._Z... [address size file], the address and size on the next line
                # when the name is long.
                if (pending && $1 ~ /^0x/) { add(hex($1), hex($2)); pending = 0; next }
                pending = 0
                if ($1 ~ /^\.text\._Z/) { if ($2 ~ /^0x/) add(hex($2), hex($3)); else pending = 1 }
                next
            }
            function add(a, s) { if (s > 0) { n++; from[n] = a; to[n] = a + s } }
            /%fs:0x28/ {
                a = hex(substr($1, 1, length($1) - 1))
                for (i = 1; i <= n; i++) if (a >= from[i] && a < to[i]) hit[i] = 1
            }
            END {
                for (i in hit) k++
                printf "%d of %d own functions with a stack canary\n", k, n
            }' "$program.map" -)
    fi
    if [ -n "$describe" ]; then
        echo "$runtime; $canaries"
        continue
    fi
    echo "$program: $runtime; $canaries"
    case $runtime in *"read-only while running"* | *"(not run)") ;; *) fail=1 ;; esac
    case $canaries in [1-9]* | "stack canaries not checked"*) ;; *) fail=1 ;; esac
done
exit $fail
