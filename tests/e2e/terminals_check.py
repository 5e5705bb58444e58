#!/usr/bin/env python3
"""menu on the terminals of the terminfo database, held against each one's entry.

For each TERM of the table, menu runs in a pseudo-terminal (80 x 24) on the sample menu
file, with Right, Right and Esc typed ahead as that terminal sends them (its entry's
kcuf1). Every control sequence menu sends must be one that the entry defines, expanded
with its parameters: the system's terminfo library (Python's curses) is the oracle. Where
the entry's capability is ECMA-48's, ECMA-48's equivalent forms count as the same
(defaulted parameters, several SGR parameters in one sequence, each of them one the
entry has); where it has kmous, xterm's mouse modes (as the library itself assumes).

Also: the highlight shows by an attribute wherever the entry has one; the entry's own
Right key moves the bar (the second entry's command runs); an entry without cursor
addressing is refused with one line and status 1, before anything is drawn; a TERM that
names no entry on the host gives the same bytes as before entries were read.

Usage: terminals_check.py MENU SAMPLE [GOLDEN]
       terminals_check.py MENU SAMPLE GOLDEN --write   (the golden made anew, by MENU)
"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time

MENU = os.path.abspath(sys.argv[1])
SAMPLE = os.path.abspath(sys.argv[2])
GOLDEN = sys.argv[3] if len(sys.argv) > 3 else None

TERMS = os.environ["CHECK_TERMS"].split() if os.environ.get("CHECK_TERMS") else ["xterm-256color", "xterm", "xterm-mono", "vt100", "vt220", "vt320", "vt52",
         "linux", "screen", "screen-256color", "tmux-256color", "rxvt-unicode-256color",
         "putty", "wy50", "wy60", "adm3a", "tvi925", "hp2621", "ansi", "pcansi", "cons25",
         "sun", "cygwin"]
REFUSED = ["tty33", "dumb"]

# The oracle: the capabilities of an entry, expanded by the system's library, in a
# process of its own for each TERM (setupterm keeps one terminal a process).
ORACLE = r'''
import curses, json, sys
curses.setupterm(sys.argv[1], 1)
names = ["cup", "cuf", "cuf1", "cub", "cub1", "cuu", "cuu1", "cud", "cud1", "cr", "home",
         "el", "ech", "clear", "ed", "sgr0", "bold", "rev", "smso", "rmso", "smul", "rmul",
         "setaf", "setab", "op", "smacs", "rmacs", "enacs", "ich", "ich1", "smir", "rmir",
         "civis", "cnorm", "cvvis", "Ss", "Se", "smkx", "rmkx", "u7", "hpa", "XM", "ind",
         "nel", "kcuf1", "kmous"]
one = {"cuf", "cub", "cuu", "cud", "ech", "ich", "hpa"}
out = {"strings": {}, "expanded": []}
colors = curses.tigetnum("colors")
for name in names:
    cap = curses.tigetstr(name)
    if not cap:
        continue
    out["strings"][name] = cap.decode("latin-1")
    ranges = []
    if name == "cup":
        ranges = [(r, c) for r in range(25) for c in range(81)]
    elif name in one:
        ranges = [(n,) for n in range(0, 82)]
    elif name in ("setaf", "setab"):
        ranges = [(n,) for n in range(256)]
        if colors >= 0x1000000 or curses.tigetflag("RGB") == 1:
            pal = [(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,85,0),
                   (170,170,170),(85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),
                   (255,85,255),(255,255,85),(255,255,255)]
            ranges += [((r << 16) | (g << 8) | b,) for r, g, b in pal]
    elif name == "Ss":
        ranges = [(n,) for n in range(7)]
    elif name == "XM":
        ranges = [(0,), (1,)]
    else:
        ranges = [()]
    for params in ranges:
        try:
            text = curses.tparm(cap, *params) if params else curses.tparm(cap)
        except curses.error:
            continue
        out["expanded"].append([name, text.decode("latin-1")])
json.dump(out, sys.stdout)
'''

PADDING = re.compile(r"\$<[0-9.*/]*>")
CSI = re.compile(r"\x1b\[([0-9;:<=>?]*)([ -/]*)([@-~])")


def oracle(term):
    import json
    result = subprocess.run([sys.executable, "-c", ORACLE, term], capture_output=True,
                            text=True, check=True)
    data = json.loads(result.stdout)
    return data["strings"], [(n, PADDING.sub("", t)) for n, t in data["expanded"]]


def pieces(text):
    """An expansion in its control sequences (and the text between them)."""
    out, i = [], 0
    while i < len(text):
        m = CSI.match(text, i)
        if m:
            out.append(m.group(0))
            i = m.end()
        elif text[i] == "\x1b" and i + 2 < len(text) + 1 and text[i + 1:i + 2] in "()":
            out.append(text[i:i + 3])
            i += 3
        else:
            out.append(text[i])
            i += 1
    return out


def normal_csi(params, inter, final):
    """ECMA-48's defaulted parameters made explicit."""
    if final == "H" and not params.startswith("?"):
        parts = params.split(";") if params else []
        parts = [p if p else "1" for p in parts] + ["1"] * (2 - len(parts))
        return ";".join(parts[:2]) + inter + final
    if final in "ABCDX@G" and not inter and params in ("", "1"):
        return "1" + final
    if final == "m" and params in ("", "0"):
        return "0m"
    return params + inter + final


def sgr_units(params):
    """SGR parameters in their units: 38;5;n and 38;2;r;g;b are one each."""
    parts = params.split(";") if params else ["0"]
    units, i = [], 0
    while i < len(parts):
        p = parts[i] or "0"
        if p in ("38", "48") and i + 1 < len(parts) and parts[i + 1] in ("5", "2"):
            n = 3 if parts[i + 1] == "5" else 5
            units.append(";".join(parts[i:i + n]))
            i += n
        else:
            units.append(p)
            i += 1
    return units


# The corrections of doc/terminals.md: the emulators take SGR 90-97 (and 100-107) and
# DECSCUSR whatever their entries say.
EMULATORS = ("xterm", "rxvt", "putty", "tmux", "xterm-kitty", "alacritty", "foot", "wezterm",
             "contour", "mlterm", "konsole", "vte", "gnome", "iterm", "st-")


class Entry:
    def __init__(self, term):
        self.strings, expanded = oracle(term)
        if term.startswith(EMULATORS):
            expanded += [("correction", "\x1b[%dm" % n) for n in
                         list(range(90, 98)) + list(range(100, 108))]
            expanded += [("correction", "\x1b[%d q" % n) for n in range(7)]
        self.whole = set()      # whole expansions and their pieces, not CSI
        self.csi = set()        # CSI sequences, normalised
        self.sgr = set()        # SGR units
        self.attributes = set() # sequences that set an attribute or a colour
        for name, text in expanded:
            for piece in [text] + pieces(text):
                m = CSI.fullmatch(piece)
                if m:
                    self.csi.add(normal_csi(*m.groups()))
                    if m.group(3) == "m":
                        self.sgr.update(sgr_units(m.group(1)))
                elif piece:
                    self.whole.add(piece)
            if name in ("bold", "rev", "smso", "setaf", "setab", "smul"):
                self.attributes.add(text)
        if "kmous" in self.strings:
            for mode in ("1000", "1006", "1006;1000"):
                for final in "hl":
                    self.csi.add("?" + mode + final)
        self.longest = max((len(w) for w in self.whole), default=1)

    def check(self, output):
        """The sequences of output the entry does not define."""
        bad, i = [], 0
        while i < len(output):
            ch = output[i]
            if ch >= " " and ch != "\x7f":
                i += 1   # text (in UTF-8 or the terminal's own bytes)
                continue
            m = CSI.match(output, i)
            if m:
                params, inter, final = m.groups()
                ok = normal_csi(params, inter, final) in self.csi
                if not ok and final == "m" and not inter:
                    ok = all(u in self.sgr for u in sgr_units(params))
                if not ok:
                    bad.append(m.group(0))
                i = m.end()
                continue
            for n in range(min(self.longest, len(output) - i), 0, -1):
                if output[i:i + n] in self.whole:
                    i += n
                    break
            else:
                bad.append(output[i:i + 4])
                i += 1
        return bad


def wait_raw(fd, pid, deadline):
    """Until menu has the terminal in its mode (typed before, the line discipline would
    have made a line of the keys: CR a line feed, ^H an erase)."""
    import termios
    out = b""
    while time.monotonic() < deadline:
        if not termios.tcgetattr(fd)[3] & termios.ICANON:
            return out, True
        if select.select([fd], [], [], 0.02)[0]:
            try:
                out += os.read(fd, 65536)
            except OSError:
                return out, False
        if os.waitpid(pid, os.WNOHANG)[0]:
            return out, False
    return out, False


def start(term, menu_file, cwd, env_extra=None, err=None):
    """menu started in a pty of 24 x 80 in cwd: its pid and the pty's master."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd, "TERM": term,
           "LANG": "C", "LC_ALL": "C", "MENU_PACE": "0"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    if env_extra:
        env.update(env_extra)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        if err is not None:
            os.dup2(err.fileno(), 2)
        os.execve(MENU, [MENU, menu_file], env)
    import fcntl, struct, termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    return pid, fd


def run(term, keys, menu_file, cwd, env_extra=None, timeout=30.0):
    """menu in a pty of 24 x 80 with keys typed ahead: its output, status, stderr."""
    err = tempfile.TemporaryFile()
    pid, fd = start(term, menu_file, cwd, env_extra, err)
    deadline = time.monotonic() + timeout
    out, raw = wait_raw(fd, pid, deadline) if keys else (b"", False)
    if raw:
        os.write(fd, keys)
    status = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            out += chunk
            if not chunk:
                break
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
            # What is left in the pty.
            while select.select([fd], [], [], 0.2)[0]:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
            break
    if status is None:
        # Still running when it should have ended: a failure of its own, not a hang.
        os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
    os.close(fd)
    err.seek(0)
    code = os.waitstatus_to_exitcode(status)
    return out.decode("latin-1"), "killed, still running" if code == -9 else code, err.read().decode()


def short_sample(work):
    """The sample in the work folder, by its name: the PC's file names hold 79
    characters, and a build folder's path may be longer."""
    import shutil
    shutil.copy(SAMPLE, os.path.join(work, "vt7100.dat"))
    return "vt7100.dat"


def main():
    failures = []
    passed = 0
    work = tempfile.mkdtemp()
    sample = short_sample(work)
    marker_file = os.path.join(work, "choice.dat")
    with open(marker_file, "w") as f:
        f.write("first\n" "second\n" "third\n")
    for name in ("first", "second", "third"):
        script = os.path.join(work, name)
        with open(script, "w") as f:
            f.write("#!/bin/sh\necho %s > %s/ran\n" % (name, work))
        os.chmod(script, 0o755)
    for term in TERMS:
        entry = Entry(term)
        right = entry.strings.get("kcuf1", "\x1b[C").encode("latin-1")
        # Pressed one at a time would be the same: the keys are read at the bar's waits.
        output, status, err = run(term, right + right + b"\x1b", sample, work)
        bad = entry.check(output)
        if status != 0:
            failures.append("%s: status %s (%s)" % (term, status, err.strip()))
        if bad:
            failures.append("%s: sequences its entry does not define: %r" % (term, sorted(set(bad))[:8]))
        elif status == 0:
            passed += 1
        # The highlight shows by an attribute where the entry has one: by reverse video
        # (or standout) where it has no colours.
        reverse = [entry.strings[n] for n in ("rev", "smso") if n in entry.strings]
        # (Not where attributes take a cell of their own: magic cookies, xmc.)
        cookies = subprocess.run([sys.executable, "-c", "import curses,sys;curses.setupterm(sys.argv[1],1);"
                                  "print(curses.tigetnum('xmc'))", term], capture_output=True,
                                 text=True).stdout.strip()
        if cookies not in ("-1", "-2", "0"):
            # None at all: the cursor alone marks the entry there.
            if any(PADDING.sub("", r) in output for r in [entry.strings.get(n, "\0") for n in ("rev", "smso", "bold")]):
                failures.append("%s: attributes sent to a terminal of magic cookies" % term)
        elif "setab" not in entry.strings and reverse:
            shown = any(PADDING.sub("", r) in output for r in reverse) or any(
                "7" in sgr_units(m.group(1)) for m in CSI.finditer(output) if m.group(3) == "m")
            if not shown:
                failures.append("%s: no colours, and the highlight not in reverse video" % term)
        elif entry.attributes and not any(a in output for a in entry.attributes) and \
                not re.search(r"\x1b\[[0-9;]*m", output):
            failures.append("%s: the highlight is not shown by any attribute" % term)
        # The entry's Right key moves the bar: the second entry runs.
        ran = os.path.join(work, "ran")
        if os.path.exists(ran):
            os.unlink(ran)
        run_until_ran(term, right, marker_file, work, ran)
        chosen = open(ran).read().strip() if os.path.exists(ran) else "(none)"
        if chosen != "second":
            failures.append("%s: Right then Enter ran %s, not the second entry" % (term, chosen))
    for term in REFUSED:
        output, status, err = run(term, b"", sample, work, timeout=10.0)
        if status != 1 or err.count("\n") != 1 or "TERM=" + term not in err or \
                "no terminal to draw on" not in err:
            failures.append("%s: not refused as it should be: status %s, %r" % (term, status, err))
        if output.strip("\r\n"):
            failures.append("%s: drew before refusing: %r" % (term, output[:40]))
    if GOLDEN:
        output, status, err = run("xterm-kitty", b"\x1b[C\x1b[C\x1b", sample, work,
                                  {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        with open(GOLDEN, "rb") as f:
            golden = f.read().decode("latin-1")
        if output != golden:
            at = next((i for i in range(min(len(output), len(golden))) if output[i] != golden[i]),
                      min(len(output), len(golden)))
            failures.append("xterm-kitty (no entry): %d bytes, not the %d of before; first "
                            "difference at %d: %r vs %r" % (len(output), len(golden), at,
                                                            output[at:at + 20], golden[at:at + 20]))
    import shutil
    shutil.rmtree(work, ignore_errors=True)
    print("%d of %d terminals send only what their entries define" % (passed, len(TERMS)))
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


def run_until_ran(term, right, menu_file, work, ran):
    """Right, Enter; once the command has run, Esc at the bar again."""
    # The entries' commands are scripts in the work folder.
    path = work + ":" + os.environ.get("PATH", "/usr/bin:/bin")
    pid, fd = start(term, menu_file, work, {"PATH": path})
    deadline = time.monotonic() + 30
    out, raw = wait_raw(fd, pid, deadline)
    if raw:
        os.write(fd, right + b"\r")
    sent_esc = False
    status = None
    while time.monotonic() < deadline:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                out += os.read(fd, 65536)
            except OSError:
                pass
        if not sent_esc and os.path.exists(ran):
            os.write(fd, b"\x1b")
            sent_esc = True
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
            break
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)
    return out.decode("latin-1"), status, ""


def write_golden():
    work = tempfile.mkdtemp()
    output, status, err = run("xterm-kitty", b"\x1b[C\x1b[C\x1b", short_sample(work), work,
                              {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    with open(GOLDEN, "wb") as f:
        f.write(output.encode("latin-1"))
    print("%d bytes, status %d" % (len(output), status))


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] == "--write":
        write_golden()
        sys.exit(0)
    sys.exit(main())
