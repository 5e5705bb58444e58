"""Many sessions of one program side by side, and the cost of one menu cycle.

Scale: N sessions of a program, each the leader of its own session in its own 80 x 25
pty, all started together and their output read all the time by this one process (an
epoll loop that stamps each read; no helper process per session, so that the host's
figures are the sessions' own). Once every session shows its first screen:

  ready        start of the session to its first complete screen (median and slowest);
  host         /proc/meminfo before and after each of five waves of starts (every pty
               already open before the first): page tables, kernel stacks, unreclaimable
               slab and per-CPU memory per session, the median of the waves, plus the
               session's PSS;
  waiting      PSS and private memory (Private_Clean + Private_Dirty) of all processes of
               a session, per session, while it waits at its menu, once no session has
               written anything for longer than menu's idle time before it gives its
               scratch memory back (KEY_IDLE_SECONDS);
  idle         CPU time and voluntary context switches of all sessions over 10 s, from
               then on (so menu's one wakeup at the end of its idle time is not in it);
  running      the same memory figures once every session runs its chosen command (the
               command's own process left out), and of the launcher process alone.

Every process started here is ended by its id (its session's process group, then any
process left in the session), waited for, and looked for again: nothing stays behind.

Cycle: one session of menu, Enter on the first entry (a command that ends at once) again
and again: the time from Enter to the menu screen again, and the CPU time and minor page
faults of the menu process per cycle.
"""

import errno
import fcntl
import os
import re
import resource
import select
import signal
import statistics
import struct
import termios
import time

import pyte

ROWS, COLUMNS = 25, 80
IDLE_SECONDS = 10.0
# menu gives its scratch memory back once no key has come for a second at its menu
# (defaultKeyIdleMs in pc/posix/tty-device.h): the figures of a session waiting at the menu,
# and its idle window, start when every session has been quiet longer than that.
KEY_IDLE_SECONDS = 1.0
QUIET_SECONDS = KEY_IDLE_SECONDS + 0.5
WAVES = 5
KERNEL_FIELDS = ("PageTables", "KernelStack", "SUnreclaim", "Percpu")


class ScaleError(Exception):
    pass


# ---------------------------------------------------------------- /proc

def meminfo():
    fields = {}
    with open("/proc/meminfo") as f:
        for line in f:
            name, value = line.split(":", 1)
            fields[name] = int(value.split()[0])
    return fields


def refreshCounters(drain):
    """The kernel keeps its memory counters per CPU and folds them into /proc/meminfo
    about once a second, or at once on a write to /proc/sys/vm/stat_refresh (root)."""
    try:
        with open("/proc/sys/vm/stat_refresh", "w") as f:
            f.write("1")
    except OSError as e:
        if e.errno != errno.EINVAL:   # EINVAL: folded, but a counter was found below zero
            drain(1.5)


def settledMeminfo(drain, samples=5):
    """The median of a few samples 50 ms apart, each with the counters folded: a process
    of someone else's that starts or ends meanwhile moves one sample, not the figure."""
    taken = []
    for i in range(samples):
        if i:
            drain(0.05)
        refreshCounters(drain)
        taken.append(meminfo())
    return {k: statistics.median(s[k] for s in taken) for k in taken[0]}


def statOf(pid):
    """(comm, session, minflt, utime + stime ticks) from /proc/pid/stat, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return None
    comm = stat[stat.index("(") + 1:stat.rindex(")")]
    fields = stat[stat.rindex(")") + 2:].split()
    return comm, int(fields[3]), int(fields[7]), int(fields[11]) + int(fields[12])


def processesBySession(sessions):
    """session id -> [(pid, comm)] for the given session ids."""
    found = {s: [] for s in sessions}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        stat = statOf(int(name))
        if stat is not None and stat[1] in found:
            found[stat[1]].append((int(name), stat[0]))
    return found


def rollup(pid):
    """Pss, private (clean + dirty), Private_Dirty and Rss in kB, or None when gone."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":"):
                    values[parts[0][:-1]] = int(parts[1])
    except OSError:
        return None
    return (values.get("Pss", 0), values.get("Private_Clean", 0) + values.get("Private_Dirty", 0),
            values.get("Private_Dirty", 0), values.get("Rss", 0))


def cpuNs(pid):
    """Time on the CPU in ns (the scheduler's own count), or None when gone."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0])
    except OSError:
        return None


def pageTablesOf(pid):
    """VmPTE in kB (the process's page tables below the top level), or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmPTE:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def voluntarySwitches(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


# ---------------------------------------------------------------- the screen

def rowLook(screen, r):
    """A row as it looks: a blank shows the same in any foreground colour."""
    line = screen.buffer[r]
    return tuple((" ", None, ch.bg, None, ch.reverse) if ch.data in (" ", "") else
                 (ch.data, ch.fg, ch.bg, ch.bold, ch.reverse)
                 for ch in (line[x] for x in range(COLUMNS)))


class Matcher:
    """Feeds a program's output to an emulator until its screen is the expected one."""

    def __init__(self, target):
        self.screen = pyte.Screen(COLUMNS, ROWS)
        for y in range(ROWS):
            for x in range(COLUMNS):
                self.screen.buffer[y][x] = self.screen.default_char
        self.stream = pyte.ByteStream(self.screen)
        self.target = target
        self.mismatch = set(range(ROWS))

    def feed(self, data):
        self.stream.feed(data)
        for r in self.screen.dirty:
            if 0 <= r < ROWS:
                if rowLook(self.screen, r) == self.target[0][r]:
                    self.mismatch.discard(r)
                else:
                    self.mismatch.add(r)
        self.screen.dirty.clear()
        return not self.mismatch and \
            (self.screen.cursor.y, self.screen.cursor.x) == self.target[1]


# ---------------------------------------------------------------- many sessions

class Sessions:
    """N sessions of one program, read by one epoll loop."""

    def __init__(self, count, argv, env, cwd, ready, applicationCursor=False):
        self.count = count
        self.argv, self.env, self.cwd, self.ready = argv, env, cwd, ready
        self.masters = []          # index -> master fd
        self.slaves = []
        self.pids = []             # index -> the session leader's pid
        self.started = []
        self.readyAt = []
        self.pending = []          # index -> [(stamp, data)] not yet fed
        self.lastOutput = []       # index -> time.monotonic() of its last output
        self.matchers = []
        self.byFd = {}
        self.epoll = select.epoll()
        self.applicationCursor = [applicationCursor] * count

    def openTerminals(self):
        for i in range(self.count):
            master, slave = os.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            os.set_blocking(master, False)
            self.masters.append(master)
            self.slaves.append(slave)
            self.byFd[master] = i
            self.epoll.register(master, select.EPOLLIN)
            self.started.append(None)
            self.readyAt.append(None)
            self.pending.append([])
            self.lastOutput.append(0.0)
            self.matchers.append(None)

    def drain(self, seconds):
        """Reads every pty for the given time (0: what is there now)."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            events = self.epoll.poll(max(0.0, left) if seconds > 0 else 0)
            for fd, mask in events:
                i = self.byFd[fd]
                while True:
                    try:
                        data = os.read(fd, 65536)
                    except BlockingIOError:
                        break
                    except OSError:       # the other side is gone
                        self.epoll.unregister(fd)
                        break
                    if not data:
                        self.epoll.unregister(fd)
                        break
                    self.lastOutput[i] = time.monotonic()
                    if self.readyAt[i] is None:
                        self.pending[i].append((time.monotonic_ns(), data))
                    if b"\x1b[?1" in data:
                        self.applicationCursor[i] = self._decckm(data, self.applicationCursor[i])
            if left <= 0:
                return

    @staticmethod
    def _decckm(data, current):
        for m in re.finditer(rb"\x1b\[\?([0-9;]*)([hl])", data):
            if "1" in m.group(1).decode().split(";"):
                current = m.group(2) == b"h"
        return current

    def analyse(self, budget=0.02):
        """Feeds what came to the sessions still short of their first screen, for about
        budget seconds, so that the reading (and its stamps) is never held up for long."""
        deadline = time.monotonic() + budget
        for i in range(len(self.pids)):
            if time.monotonic() > deadline:
                return
            if self.readyAt[i] is not None or not self.pending[i]:
                continue
            if self.matchers[i] is None:
                self.matchers[i] = Matcher(self.ready)
            chunks, self.pending[i] = self.pending[i], []
            for stamp, data in chunks:
                if self.matchers[i].feed(data):
                    self.readyAt[i] = stamp
                    self.matchers[i] = None
                    self.pending[i] = []
                    break

    def start(self, wave, timeout):
        """Starts the next wave sessions and waits until every session started shows its
        first screen."""
        oldCwd = os.getcwd()
        os.chdir(self.cwd)
        try:
            for i in range(len(self.pids), len(self.pids) + wave):
                self.started[i] = time.monotonic_ns()
                pid = os.posix_spawn(self.argv[0], self.argv, self.env, setsid=True,
                                     file_actions=[
                                         (os.POSIX_SPAWN_OPEN, 0, os.ttyname(self.slaves[i]),
                                          os.O_RDWR, 0),
                                         (os.POSIX_SPAWN_DUP2, 0, 1),
                                         (os.POSIX_SPAWN_DUP2, 0, 2)])
                self.pids.append(pid)
                self.drain(0)
        finally:
            os.chdir(oldCwd)
        deadline = time.monotonic() + timeout
        while any(r is None for r in self.readyAt[:len(self.pids)]):
            if time.monotonic() > deadline:
                missing = sum(r is None for r in self.readyAt[:len(self.pids)])
                raise ScaleError(f"{missing} of {len(self.pids)} sessions did not show their "
                                 f"first screen within {timeout:.0f} s")
            self.drain(0.02)
            self.analyse()

    def quiet(self, seconds):
        """Reads on until no session has written anything for the given time."""
        while True:
            left = max(self.lastOutput[:len(self.pids)]) + seconds - time.monotonic()
            if left <= 0:
                return
            self.drain(left)

    def processes(self):
        return processesBySession(self.pids)

    def memory(self, leaveOut=()):
        """Per session: (PSS, private) of its processes but those named in leaveOut, and
        (Private_Dirty, Rss) of its leader; means over the sessions, and the names."""
        table = self.processes()
        pss, private, dirty, rss, pte, names = [], [], [], [], [], {}
        for leader, members in table.items():
            sp = spriv = spte = 0
            for pid, comm in members:
                if comm in leaveOut:
                    continue
                figures = rollup(pid)
                if figures is None:
                    continue
                names[comm] = names.get(comm, 0) + 1
                sp += figures[0]
                spriv += figures[1]
                spte += pageTablesOf(pid) or 0
                if pid == leader:
                    dirty.append(figures[2])
                    rss.append(figures[3])
            pss.append(sp)
            private.append(spriv)
            pte.append(spte)
        return {"pss": statistics.mean(pss), "private": statistics.mean(private),
                "leaderDirty": statistics.mean(dirty) if dirty else 0,
                "leaderRss": statistics.mean(rss) if rss else 0,
                "vmpte": statistics.mean(pte),
                "names": {k: v / len(table) for k, v in names.items()}}

    def idle(self, seconds):
        """CPU ms and voluntary context switches of all sessions' processes over seconds."""
        pids = [pid for members in self.processes().values() for pid, _ in members]
        before = {p: (cpuNs(p), voluntarySwitches(p)) for p in pids}
        self.drain(seconds)
        cpu = switches = 0
        for p in pids:
            now = (cpuNs(p), voluntarySwitches(p))
            if None in now or None in before[p]:
                raise ScaleError(f"process {p} ended while the sessions were idle")
            cpu += now[0] - before[p][0]
            switches += now[1] - before[p][1]
        return cpu / 1e6, switches

    def runCommand(self, moveKey, command, timeout):
        """Moves to the second entry and runs it in every session; waits until each runs
        its command (a process named command in the session)."""
        for i, master in enumerate(self.masters[:len(self.pids)]):
            arrow = (b"\x1bO" if self.applicationCursor[i] else b"\x1b[") + moveKey
            os.write(master, arrow)
            self.drain(0)
            os.write(master, b"\r")
            self.drain(0)
        deadline = time.monotonic() + timeout
        while True:
            table = self.processes()
            waiting = [s for s, members in table.items()
                       if not any(comm == command for _, comm in members)]
            if not waiting:
                return
            if time.monotonic() > deadline:
                raise ScaleError(f"{len(waiting)} sessions did not start their command")
            self.drain(0.2)

    def close(self):
        """Ends every process of every session by its id and waits until none is left."""
        for pid in self.pids:
            try:
                os.killpg(pid, signal.SIGKILL)
            except OSError:
                pass
        deadline = time.monotonic() + 30
        while True:
            left = [p for members in processesBySession(self.pids).values() for p, _ in members]
            for p in left:
                try:
                    os.kill(p, signal.SIGKILL)
                except OSError:
                    pass
            for pid in self.pids:
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
            left = [p for members in processesBySession(self.pids).values() for p, _ in members
                    if not _ended(p)]
            if not left:
                break
            if time.monotonic() > deadline:
                raise ScaleError(f"processes left behind: {left[:10]}")
            time.sleep(0.05)
        for pid in self.pids:
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass
        self.epoll.close()
        for fd in self.masters + self.slaves:
            try:
                os.close(fd)
            except OSError:
                pass


def _ended(pid):
    """Gone, or a zombie: it has ended and only waits for its parent to reap it (this
    process for the leaders, with the waitpid that follows)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return True
    return stat[stat.rindex(")") + 2:].split()[0] in ("Z", "X")


def measureScale(program, count, cwd, command="sleep"):
    """The figures of count sessions of program (a driver.Program, calibrated)."""
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)
    if limit[0] < 4 * count + 64 and limit[0] < limit[1]:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(limit[1], 4 * count + 64), limit[1]))
    timeout = 60 + count * 0.2
    s = Sessions(count, program.argv, program.env, cwd, program.ready,
                 program.applicationCursor)
    figures = {"count": count}
    # In waves, the host's counters read before and after each: whatever else runs on the
    # host moves them too, and the median of the waves is the figure one burst leaves.
    waves = [count // WAVES + (1 if i < count % WAVES else 0) for i in range(WAVES)]
    waves = [w for w in waves if w > 0]
    try:
        s.openTerminals()
        perWave = []
        for wave in waves:
            before = settledMeminfo(s.drain)
            s.start(wave, timeout)
            after = settledMeminfo(s.drain)
            perWave.append({k: (after[k] - before[k]) / wave
                            for k in KERNEL_FIELDS + ("SReclaimable",)})
        ready = sorted((r - st) / 1e6 for r, st in zip(s.readyAt, s.started))
        figures["readyMedian"] = statistics.median(ready)
        figures["readyMax"] = ready[-1]
        figures["kernel"] = {k: statistics.median(w[k] for w in perWave) for k in KERNEL_FIELDS}
        figures["reclaimable"] = statistics.median(w["SReclaimable"] for w in perWave)
        figures["waves"] = [sum(w[k] for k in KERNEL_FIELDS) for w in perWave]
        s.quiet(QUIET_SECONDS)
        os.sync()
        figures["waiting"] = s.memory()
        figures["host"] = figures["waiting"]["pss"] + sum(figures["kernel"].values())
        figures["idleCpu"], figures["idleSwitches"] = s.idle(IDLE_SECONDS)
        s.runCommand(program.moveKey, command, timeout)
        os.sync()
        figures["running"] = s.memory(leaveOut=(command,))
        still = s.processes()
        if any(not any(c == command for _, c in m) for m in still.values()):
            raise ScaleError("a command ended before its session was measured")
    finally:
        s.close()
    return figures


def printScale(results, count):
    print()
    print(f"{count} sessions of each program at once (started in {min(WAVES, count)} waves), "
          f"each the leader of its own session in an {COLUMNS} x {ROWS} pty, output drained all "
          f"the time (means per session).")
    header = ["program", "ready ms", "max ms", "PSS kB", "priv kB", "host kB", "PT kB",
              "kstack", "slab", "CPU ms", "wakeups", "PSS kB", "priv kB", "dirty kB", "RSS kB"]
    widths = [30, 9, 8, 8, 8, 9, 7, 7, 6, 8, 8, 8, 8, 9, 8]
    print(" " * (widths[0] + 17) + "waiting at the menu".ljust(36) + "idle 10 s".ljust(16) +
          "running a command")
    print("".join(h.ljust(w) if i == 0 else h.rjust(w)
                  for i, (h, w) in enumerate(zip(header, widths))))
    notes = []
    for name, f in results:
        if isinstance(f, str):
            print(name.ljust(widths[0]) + "failed: " + f)
            continue
        k = f["kernel"]
        cells = [name, f"{f['readyMedian']:.1f}", f"{f['readyMax']:.1f}",
                 f"{f['waiting']['pss']:.1f}", f"{f['waiting']['private']:.1f}",
                 f"{f['host']:.1f}", f"{k['PageTables']:.1f}", f"{k['KernelStack']:.1f}",
                 f"{k['SUnreclaim'] + k['Percpu']:.1f}", f"{f['idleCpu']:.1f}",
                 f"{f['idleSwitches']}", f"{f['running']['pss']:.1f}",
                 f"{f['running']['private']:.1f}", f"{f['running']['leaderDirty']:.1f}",
                 f"{f['running']['leaderRss']:.1f}"]
        print("".join(c.ljust(w) if i == 0 else c.rjust(w)
                      for i, (c, w) in enumerate(zip(cells, widths))))
        names = ", ".join(f"{n}" + (f" x {v:.2f}" if abs(v - 1) > 0.01 else "")
                          for n, v in sorted(f["running"]["names"].items()))
        notes.append(f"{name}: processes per session while the command runs, the command's "
                     f"own left out: {names}; page tables by VmPTE (the top level left out) "
                     f"{f['waiting']['vmpte']:.1f} kB waiting; "
                     f"the kernel's memory per session in each wave "
                     f"{', '.join(f'{w:.1f}' for w in f['waves'])} kB; reclaimable slab "
                     f"{f['reclaimable']:+.1f} kB per session (not counted: the file caches of "
                     f"the whole host move it)")
    print()
    for note in notes:
        print(note)
    print("ready: start of a session to its first complete screen, median and slowest. "
          "PSS, priv: PSS and private memory (clean + dirty) of all processes of a session. "
          "host: PSS plus the kernel's memory per session from /proc/meminfo before and "
          "after each wave of starts, once its first screens are up (the whole host's counters: "
          "other work moves them, so they mean something at a few hundred sessions): PT page tables, kstack kernel stacks, "
          "slab unreclaimable slab and per-CPU memory; each the median of the waves' figures. CPU ms, wakeups: CPU time and "
          "voluntary context switches of all sessions together over 10 s at the menu. "
          f"waiting and idle figures from the moment no session has written anything for "
          f"{QUIET_SECONDS:g} s (menu gives its scratch memory back after {KEY_IDLE_SECONDS:g} s "
          f"without a key). "
          "dirty, RSS: Private_Dirty and Rss of the launcher process (menu, the loop's "
          "shell) while the command runs.")


# ---------------------------------------------------------------- the cycle

def measureCycles(program, cwd, cycles, sessionClass):
    """Enter on the first entry (highlighted at the start), cycles times: per cycle the
    time to the menu screen again (median), and the menu process's CPU time and minor
    faults (means)."""
    s = sessionClass(program.argv, program.env, cwd)
    try:
        s.waitScreen(program.ready, "the first menu screen")
        times = []
        cpuStart = cpuNs(s.pid)
        faultsStart = statOf(s.pid)[2]
        for _ in range(cycles):
            s.expect(program.ready)
            s.mismatch = set(range(ROWS))      # every row must come again
            sent = s.send(b"\r")
            deadline = time.monotonic() + 60
            while True:
                frame = s.nextFrame(max(0.0, deadline - time.monotonic()))
                if frame is None:
                    raise ScaleError("the menu did not come back after its command")
                s.feed(frame[1])
                if s.matches():
                    times.append((frame[0] - sent) / 1e6)
                    break
        cpu = (cpuNs(s.pid) - cpuStart) / cycles / 1e3
        faults = (statOf(s.pid)[2] - faultsStart) / cycles
        s.send(b"\x1b")
        s.waitExit()
    finally:
        s.close()
    return {"median": statistics.median(times), "cpuUs": cpu, "faults": faults}


def printCycles(results, cycles):
    print()
    print(f"One choose-run-return cycle of menu (Enter on its first entry, `date`, until the "
          f"menu is back), {cycles} cycles:")
    print("program".ljust(44) + "cycle ms".rjust(10) + "menu CPU us".rjust(13) +
          "menu faults".rjust(13))
    for name, f in results:
        if isinstance(f, str):
            print(name.ljust(44) + "failed: " + f)
            continue
        print(name.ljust(44) + f"{f['median']:.3f}".rjust(10) + f"{f['cpuUs']:.1f}".rjust(13) +
              f"{f['faults']:.1f}".rjust(13))
    print("cycle: Enter to the menu screen again, median. menu CPU, faults: time on the CPU "
          "and minor page faults of the menu process alone per cycle (the interpreter and the "
          "command not counted).")


def printScaleGoals(menus):
    """menu's goals at scale, for each menu measured (a list of (Program, figures))."""
    if not menus:
        return
    print()
    print("Goals at scale:")
    for program, f in menus:
        if isinstance(f, str):
            continue
        checks = [
            ("private per session waiting at the menu <= 32 kB", f["waiting"]["private"] <= 32,
             f"{f['waiting']['private']:.1f} kB"),
            ("menu's private dirty while a command runs <= 24 kB",
             f["running"]["leaderDirty"] <= 24, f"{f['running']['leaderDirty']:.1f} kB"),
            ("menu's RSS while a command runs <= 64 kB", f["running"]["leaderRss"] <= 64,
             f"{f['running']['leaderRss']:.1f} kB"),
            ("host memory per idle session <= 100 kB", f["host"] <= 100, f"{f['host']:.1f} kB"),
            ("no CPU time and no wakeups idle", f["idleSwitches"] == 0 and f["idleCpu"] == 0,
             f"{f['idleCpu']:.1f} ms, {f['idleSwitches']} wakeups"),
        ]
        print(f"  {program.name}:")
        for name, ok, value in checks:
            print(f"    {name}: {value}, {'met' if ok else 'NOT met'}")
