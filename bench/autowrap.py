"""A connection cut while menu shows its screen: what the user's terminal is left with.

menu runs in an 80 x 25 pty until its menu screen stands, then is killed (SIGKILL: it
never sends its end); the bytes it wrote are what a terminal got before the connection
went. They are played into tmux and into xterm.js (headless, in node) and the screens
compared cell by cell with pyte's, the scrollback looked at (the bottom-right cell must
scroll nothing) and the autowrap mode read. Under STY (GNU screen's way, every blank
written) the bottom-right cell is written too.

    python3 bench/autowrap.py MENU [XTERM_HEADLESS_DIR]
"""
import json, os, pty, select, signal, struct, subprocess, sys, tempfile, time, fcntl, termios

import pyte

ROWS, COLUMNS = 25, 80
MENU_FILE = "SET COLOR FOREGRND LIGHT CYAN\nSET COLOR BACKGRND BLUE\nls\ndf -h\ndate\n"


def capture(menu, env):
    work = tempfile.mkdtemp()
    with open(os.path.join(work, "m.dat"), "w") as f:
        f.write(MENU_FILE)
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve(menu, [menu, "-", "m.dat"], env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    os.kill(pid, signal.SIGWINCH)
    data = b""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            if b"date" in data:
                break
            continue
        try:
            data += os.read(master, 65536)
        except OSError:
            break
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)
    return data


def pyteRows(data):
    screen = pyte.Screen(COLUMNS, ROWS)
    pyte.ByteStream(screen).feed(data)
    return [screen.display[r] for r in range(ROWS)], screen.cursor


def tmuxRows(data):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data)
    socket = f"autowrap{os.getpid()}"
    run = ["tmux", "-L", socket, "-f", "/dev/null"]
    subprocess.run(run + ["new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS),
                          f"cat {f.name}; sleep 60"], check=True)
    try:
        deadline = time.monotonic() + 20
        while True:
            out = subprocess.run(run + ["capture-pane", "-p", "-t", "0"], capture_output=True,
                                 text=True).stdout.split("\n")[:ROWS]
            if any("date" in line for line in out) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        info = subprocess.run(run + ["display", "-p", "-t", "0", "#{history_size} #{wrap_flag}"],
                              capture_output=True, text=True).stdout.split()
        return [line.ljust(COLUMNS) for line in out], int(info[0]), info[1] == "1"
    finally:
        subprocess.run(run + ["kill-server"])
        os.unlink(f.name)


NODE = r"""
const { Terminal } = require(process.argv[1] + '/node_modules/@xterm/headless');
const fs = require('fs');
const t = new Terminal({ cols: 80, rows: 25, allowProposedApi: true });
t.write(fs.readFileSync(process.argv[2]), () => {
  const b = t.buffer.active;
  const rows = [];
  for (let r = 0; r < 25; ++r) rows.push(b.getLine(b.baseY + r).translateToString(false));
  console.log(JSON.stringify({ rows, scrolled: b.baseY, wrap: t.modes.wraparoundMode }));
});
"""


def xtermjsRows(data, where):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data)
    out = subprocess.run(["node", "-e", NODE, where, f.name], capture_output=True, text=True)
    os.unlink(f.name)
    result = json.loads(out.stdout)
    return result["rows"], result["scrolled"], result["wrap"]


def main():
    menu = os.path.abspath(sys.argv[1])
    where = sys.argv[2] if len(sys.argv) > 2 else None
    for name, extra in [("as usual", {}), ("STY set: every cell written", {"STY": "1.pts-0.host"})]:
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8",
               "MENU_PACE": "0", **extra}
        data = capture(menu, env)
        reference, _ = pyteRows(data)
        print(f"{name}: {len(data)} bytes, bottom-right cell {reference[24][79]!r}")
        results = [("tmux",) + tmuxRows(data)]
        if where:
            results.append(("xterm.js",) + xtermjsRows(data, where))
        for terminal, rows, scrolled, wrap in results:
            differ = sum(a != b for ra, rb in zip(rows, reference) for a, b in zip(ra, rb))
            print(f"  {terminal}: {differ} cells differ from pyte's screen, "
                  f"{scrolled} lines scrolled, autowrap {'on' if wrap else 'OFF'}")


if __name__ == "__main__":
    main()
