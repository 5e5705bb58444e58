#!/usr/bin/python3
"""Drives menu and its peers in ptys of their own and prints one table of figures.

Every program runs in an 80 x 25 pty. A reader process does nothing but read the
pty and stamp each chunk with the monotonic clock, so the stamps stay close to the
moment the program wrote, however slow the analysis here is. The analysis feeds the
chunks to a terminal emulator (pyte) and waits for the screens it expects:

  ready     the first complete menu screen, learnt in a calibration run that waits
            until the program has gone quiet (for menu it is also checked against
            the screen model of the in-memory PC);
  moved     the screen with the highlight on the second entry.

A figure is the stamp of the chunk after which the emulated screen equals the
expected one, less the moment the program was started or the key was sent. Nothing
here sleeps for a fixed time to measure; every wait is for an expected screen or
event, with a generous timeout.
"""

import argparse
import os
import re
import select
import signal
import statistics
import struct
import sys
import time
import fcntl
import termios

import pyte

import scale

ROWS, COLUMNS = 25, 80
TIMEOUT = 60.0          # seconds for anything the bench waits for
QUIET = 1.0             # seconds of silence that end a calibration screen

# ---------------------------------------------------------------- code page 437

_LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
               "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
               "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
GLYPH = [_LOW_GLYPHS[b] if b < 32 else
         ("\u2302" if b == 127 else bytes([b]).decode("cp437")) for b in range(256)]
BLANK_CODES = {0x00, 0x20, 0xFF}


def glyphBytes(code):
    return len(GLYPH[code].encode("utf-8"))


# ---------------------------------------------------------------- the screen model

def readModel(path):
    """The output of screenmodel: cursor, border, calls and 25 x 80 (code, attribute)."""
    with open(path) as f:
        lines = f.read().split("\n")
    cursor = tuple(int(x) for x in lines[0].split()[1:3])
    border = int(lines[1].split()[1])
    calls = int(lines[2].split()[1])
    cells = []
    for r in range(ROWS):
        row = lines[3 + r]
        cells.append([(int(row[4 * c:4 * c + 2], 16), int(row[4 * c + 2:4 * c + 4], 16))
                      for c in range(COLUMNS)])
    return {"cursor": cursor, "border": border, "calls": calls, "cells": cells}


# ---------------------------------------------------------------- the lower bound

def _digits(n):
    return len(str(n))


def _csi(n):
    """ESC [ n X, with the parameter left out when it is 1."""
    return 3 if n == 1 else 3 + _digits(n)


def _cupCost(row, column):
    """CUP, with the parameters that are 1 left out."""
    if (row, column) == (0, 0):
        return 3
    return 2 + _digits(row + 1) + (1 + _digits(column + 1) if column > 0 else 0) + 1


def _moveCost(fromRow, fromColumn, toRow, toColumn):
    """Fewest bytes to move the cursor. fromColumn 80 is the pending wrap after a write
    in the last column: the cursor stands on column 79 and the next write goes on at
    the start of the following row."""
    if fromColumn == 80 and (toRow, toColumn) == (fromRow + 1, 0) and fromRow < ROWS - 1:
        return 0
    if (fromRow, fromColumn) == (toRow, toColumn):
        return 0
    best = _cupCost(toRow, toColumn)
    column = 79 if fromColumn == 80 else fromColumn
    dr = toRow - fromRow
    if dr == 0:
        vertical = 0
    elif dr > 0:
        vertical = min(dr, _csi(dr))          # line feeds (raw output) or CUD
    else:
        vertical = _csi(-dr)                  # CUU
    vertical = min(vertical, _csi(toRow + 1)) if dr else 0   # or VPA
    if toColumn == column:
        horizontal = 3 if (dr == 0 and fromColumn == 80) else 0   # clear the pending wrap
    else:
        options = [_csi(toColumn + 1)]        # CHA
        options.append(1 if toColumn == 0 else 1 + _csi(toColumn))   # CR, CR CUF
        if toColumn > column:
            options.append(_csi(toColumn - column))                  # CUF
        else:
            options += [_csi(column - toColumn), column - toColumn]  # CUB, backspaces
        horizontal = min(options)
    return min(best, vertical + horizontal)


# The PC's palette (VGA) and the 256-colour indices nearest it, as menu sends them.
VGA = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA),
       (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
       (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF),
       (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
CUBE = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]

# The colour modes measured: the environment that picks each, and the SGR form.
COLOR_MODES = [("16", {"TERM": "xterm"}), ("256", {"TERM": "xterm-256color"}),
               ("24-bit", {"TERM": "xterm-256color", "COLORTERM": "truecolor"})]
colorMode = "16"


def _colorParameter(pcColor):
    """Bytes of the SGR parameter for a PC colour in the mode measured: 30-37/90-97 and
    40-47 are two digits; 38;5;N and 38;2;R;G;B the cube's index or the palette's values."""
    if colorMode == "256":
        return 5 + _digits(CUBE[pcColor])
    if colorMode == "24-bit":
        return 7 + sum(_digits(v) for v in VGA[pcColor])
    return 2


def _sgrCost(fromFg, fromBg, toFg, toBg):
    """Bytes of one SGR from one colour pair to another in the mode measured; None is a
    colour the renderer does not know."""
    fg = toFg is not None and toFg != fromFg
    bg = toBg != fromBg
    if not fg and not bg:
        return 0
    return 3 + (_colorParameter(toFg) if fg else 0) + (_colorParameter(toBg) if bg else 0) + \
        (1 if fg and bg else 0)


def lowerBound(model):
    """The bytes a perfect renderer needs to bring a terminal of unknown contents,
    colours and cursor to the model's screen, its cursor included.

    The renderer may erase the screen in one background colour (SGR 4x, ED 2; the
    erase takes the current background), then writes, in reading order, every cell
    that the erase did not already leave right. Between two cells it may move the
    cursor by the shortest of CUP, CHA, VPA, CUF/CUB/CUD/CUU, CR, line feed and
    backspace, let the last column wrap, or write the cells between as blanks. It
    changes colours by SGR with only the parameters that change. A blank shows the
    same in any foreground colour. Glyphs go out in UTF-8. REP is not used. The
    writes are free to come as one burst: with the pacing off, nothing needs to be
    shown in between. Dynamic programming over the colour pair makes the figure the
    least such a renderer can send."""
    looks = []
    for row in model["cells"]:
        for code, attribute in row:
            background = (attribute >> 4) & 7
            if code in BLANK_CODES:
                looks.append((0x20, None, background))
            else:
                looks.append((code, attribute & 15, background))
    cursorRow, cursorColumn = model["cursor"]
    best = None
    for erase in [None] + sorted({look[2] for look in looks}):
        mandatory = [i for i, look in enumerate(looks)
                     if erase is None or look != (0x20, None, erase)]
        states = {(None, erase): 0 if erase is None else 3 + _colorParameter(erase) + 4}
        position = None                  # linear index of the next cell to write
        for j in mandatory:
            code, fg, bg = looks[j]
            glyph = glyphBytes(code)
            nextStates = {}
            for (curFg, curBg), cost in states.items():
                toFg = curFg if fg is None else fg
                if position is None:
                    move = _cupCost(j // COLUMNS, j % COLUMNS)   # the cursor is unknown
                else:
                    prev = position - 1
                    fromColumn = 80 if prev % COLUMNS == COLUMNS - 1 else position % COLUMNS
                    fromRow = prev // COLUMNS
                    move = _moveCost(fromRow, fromColumn, j // COLUMNS, j % COLUMNS)
                candidates = [cost + move + _sgrCost(curFg, curBg, toFg, bg) + glyph]
                if position is not None and erase is not None and j > position:
                    gap = j - position
                    bridge = cost + _sgrCost(curFg, curBg, None, erase) + gap
                    candidates.append(bridge + _sgrCost(curFg, erase, toFg, bg) + glyph)
                value = min(candidates)
                key = (toFg, bg)
                if value < nextStates.get(key, 1 << 30):
                    nextStates[key] = value
            states = nextStates
            position = j + 1
        if position is None:
            finalMove = _cupCost(cursorRow, cursorColumn)
        else:
            prev = position - 1
            fromColumn = 80 if prev % COLUMNS == COLUMNS - 1 else position % COLUMNS
            finalMove = _moveCost(prev // COLUMNS, fromColumn, cursorRow, cursorColumn)
        total = min(states.values()) + finalMove
        if best is None or total < best:
            best = total
    return best


# ---------------------------------------------------------------- processes

def processTable():
    """pid -> (ppid, comm) for every process."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        table[int(name)] = (ppid, comm)
    return table


def descendants(pid):
    table = processTable()
    children = {}
    for p, (ppid, comm) in table.items():
        children.setdefault(ppid, []).append(p)
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append((c, table[c][1]))
            todo.append(c)
    return out


def memoryOf(pid):
    """VmRSS and Private_Dirty in kB."""
    rss = dirty = None
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                dirty = int(line.split()[1])
    return rss, dirty


def mappingBreakdown(pid):
    """VmRSS of a process by kind of mapping, in kB: the program's file, its anonymous
    data (bss and heap), the stack, and the rest."""
    parts = {}
    kind = None
    exe = os.readlink(f"/proc/{pid}/exe")
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = fields[5] if len(fields) > 5 else ""
                if name == exe:
                    kind = "file " + ("text" if "x" in fields[1] else "data")
                elif name == "":
                    kind = "bss/heap"
                elif name == "[heap]":
                    kind = "bss/heap"
                elif name == "[stack]":
                    kind = "stack"
                else:
                    kind = name.split("/")[-1]
            elif fields[0] == "Rss:" and kind is not None:
                parts[kind] = parts.get(kind, 0) + int(fields[1])
    return parts


def commOf(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


def waitUntil(predicate, what):
    """Polls for a state of the process table; the interval is no measurement."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise BenchError(f"timed out waiting for {what}")
        time.sleep(0.001)


class BenchError(Exception):
    pass


# ---------------------------------------------------------------- one program in a pty

_DECCKM = re.compile(rb"\x1b\[\?([0-9;]*)([hl])")


class Session:
    """One run of a program in a pty of its own."""

    def __init__(self, argv, env, cwd, baud=None):
        """baud: the pty's speed is set to it (cfsetospeed), and the reader passes the
        bytes on at that rate, ten bits a byte, as a serial line would carry them; each
        is stamped when it has arrived."""
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        if baud is not None:
            modes = termios.tcgetattr(slave)
            modes[4] = modes[5] = getattr(termios, f"B{baud}")
            termios.tcsetattr(slave, termios.TCSANOW, modes)
        self.slave = slave
        slaveName = os.ttyname(slave)
        readEnd, writeEnd = os.pipe()
        self.reader = os.fork()
        if self.reader == 0:
            os.close(readEnd)
            # The line's bytes in pieces of about 10 ms of it; what the line has not yet
            # carried waits in the pty, as in a serial port's buffer.
            rate = None if baud is None else baud / 10.0
            piece = 65536 if rate is None else max(1, int(rate / 100))
            lineFree = 0.0
            try:
                while True:
                    data = os.read(self.master, piece)
                    if not data:
                        break
                    if rate is not None:
                        lineFree = max(lineFree, time.monotonic()) + len(data) / rate
                        wait = lineFree - time.monotonic()
                        if wait > 0:
                            time.sleep(wait)
                    stamp = time.monotonic_ns()
                    frame = struct.pack("<QI", stamp, len(data)) + data
                    while frame:
                        frame = frame[os.write(writeEnd, frame):]
            except OSError:
                pass
            os._exit(0)
        os.close(writeEnd)
        self.frames = readEnd
        self.pending = b""
        self.screen = pyte.Screen(COLUMNS, ROWS)
        # pyte erases only the cells of a row it has stored, so every cell is stored
        # from the start: an erase then takes the current background everywhere.
        for y in range(ROWS):
            for x in range(COLUMNS):
                self.screen.buffer[y][x] = self.screen.default_char
        self.stream = pyte.ByteStream(self.screen)
        self.bytes = 0
        self.applicationCursor = False
        self.tail = b""
        self.rows = [None] * ROWS
        self.target = None
        self.mismatch = set(range(ROWS))
        self.exited = None
        oldCwd = os.getcwd()
        os.chdir(cwd)
        try:
            self.started = time.monotonic_ns()
            self.pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, slaveName, os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2)])
        finally:
            os.chdir(oldCwd)
        self.pidfd = os.pidfd_open(self.pid)

    # -- the screen

    def rowTuple(self, r):
        """The row as it looks: a blank shows the same in any foreground colour."""
        line = self.screen.buffer[r]
        return tuple((" ", None, ch.bg, None, ch.reverse) if ch.data in (" ", "") else
                     (ch.data, ch.fg, ch.bg, ch.bold, ch.reverse)
                     for ch in (line[x] for x in range(COLUMNS)))

    def snapshot(self):
        return ([self.rowTuple(r) for r in range(ROWS)],
                (self.screen.cursor.y, self.screen.cursor.x))

    def expect(self, reference):
        self.target = reference
        self.mismatch = {r for r in range(ROWS) if self.rowTuple(r) != reference[0][r]}

    def matches(self):
        return not self.mismatch and \
            (self.screen.cursor.y, self.screen.cursor.x) == self.target[1]

    def feed(self, data):
        self.bytes += len(data)
        scan = self.tail + data
        for m in _DECCKM.finditer(scan):
            if "1" in m.group(1).decode().split(";"):
                self.applicationCursor = m.group(2) == b"h"
        self.tail = scan[-16:]
        self.stream.feed(data)
        if self.target is not None:
            for r in self.screen.dirty:
                if 0 <= r < ROWS:
                    if self.rowTuple(r) == self.target[0][r]:
                        self.mismatch.discard(r)
                    else:
                        self.mismatch.add(r)
        self.screen.dirty.clear()

    def nextFrame(self, timeout):
        """The next (stamp, data) from the reader, or None after timeout seconds
        (None as timeout: wait as long as it takes up to TIMEOUT)."""
        while True:
            if len(self.pending) >= 12:
                stamp, length = struct.unpack("<QI", self.pending[:12])
                if len(self.pending) >= 12 + length:
                    data = self.pending[12:12 + length]
                    self.pending = self.pending[12 + length:]
                    return stamp, data
            ready, _, _ = select.select([self.frames], [], [], timeout)
            if not ready:
                return None
            chunk = os.read(self.frames, 1 << 20)
            if not chunk:
                raise BenchError("the pty reader ended")
            self.pending += chunk

    def waitScreen(self, reference, what):
        """Stamp of the chunk that makes the screen equal to reference."""
        self.expect(reference)
        if self.matches():
            return time.monotonic_ns()
        deadline = time.monotonic() + TIMEOUT
        while True:
            frame = self.nextFrame(max(0.0, deadline - time.monotonic()))
            if frame is None:
                raise BenchError(f"timed out waiting for {what}")
            stamp, data = frame
            self.feed(data)
            if self.matches():
                return stamp

    def waitQuiet(self, what):
        """The screen once the program has been silent for QUIET seconds."""
        deadline = time.monotonic() + TIMEOUT
        seen = False
        while True:
            frame = self.nextFrame(QUIET if seen else max(0.0, deadline - time.monotonic()))
            if frame is None:
                if seen:
                    return self.snapshot()
                raise BenchError(f"timed out waiting for {what}")
            seen = True
            self.feed(frame[1])
            if time.monotonic() > deadline:
                raise BenchError(f"{what}: the program never went quiet")

    # -- keys and the end

    def arrow(self, letter):
        return (b"\x1bO" if self.applicationCursor else b"\x1b[") + letter

    def send(self, data):
        stamp = time.monotonic_ns()
        os.write(self.master, data)
        return stamp

    def waitExit(self):
        deadline = time.monotonic() + TIMEOUT
        while True:
            ready, _, _ = select.select([self.pidfd], [], [], max(0.0, deadline - time.monotonic()))
            if ready:
                stamp = time.monotonic_ns()
                _, status = os.waitpid(self.pid, 0)
                self.exited = status
                return stamp
            if time.monotonic() > deadline:
                raise BenchError("timed out waiting for the program to end")

    def close(self):
        if self.exited is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except OSError:
                pass
            try:
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        try:
            os.kill(self.reader, signal.SIGTERM)
        except OSError:
            pass
        os.waitpid(self.reader, 0)
        for fd in (self.frames, self.master, self.slave, self.pidfd):
            os.close(fd)


# ---------------------------------------------------------------- the launchers

ENTRIES = ["date", "sleep 60", "df -h", "free -h", "ls -la"]   # the second is the command run
PROMPT = " Arrows move, Enter runs, Esc leaves "


def menuFile():
    return ("SET COLOR FOREGRND LIGHT CYAN\nSET COLOR BACKGRND BLUE\n"
            f'SET TEXT "{PROMPT}"\n' + "".join(e + "\n" for e in ENTRIES))


def loopScript(tool):
    """The launcher loop a user would write around dialog or whiptail; the loop's
    shell stays resident while the chosen command runs."""
    items = " ".join(f'"{e.split()[0]}" "{e}"' for e in ENTRIES)
    cases = "".join(f"        {e.split()[0]}) {e} ;;\n" for e in ENTRIES)
    return (f"while :; do\n"
            f"    choice=$({tool} --title \"Vantor Series 7100\" --menu \"{PROMPT}\" "
            f"15 50 {len(ENTRIES)} {items} 3>&1 1>&2 2>&3) || break\n"
            f"    case $choice in\n{cases}    esac\n"
            f"done\n")


class Program:
    def __init__(self, name, argv, env, moveKey, keyProcess, model=None):
        self.name = name
        self.argv = argv
        self.env = env
        self.moveKey = moveKey          # b"C" right (menu bar) or b"B" down (list)
        self.keyProcess = keyProcess    # comm of the process that reads the keys, or None
        self.model = model
        self.ready = self.moved = self.again = None
        self.notes = []
        self.applicationCursor = False
        self.scale = True               # measured in the scale section too
        self.cycles = True              # and in the cycles
        self.colorMode = "256"          # TERM=xterm-256color: the cube


def calibrate(program, cwd):
    s = Session(program.argv, program.env, cwd)
    try:
        program.ready = s.waitQuiet("the first menu screen")
        program.applicationCursor = s.applicationCursor
        s.send(s.arrow(program.moveKey))
        program.moved = s.waitQuiet("the highlight to move")
        if program.moved == program.ready:
            raise BenchError("the key did not change the screen")
        s.send(b"\r")
        sleeper = waitUntil(lambda: [p for p, c in descendants(s.pid) if c == "sleep"],
                            "the command to start")[0]
        os.kill(sleeper, signal.SIGTERM)
        program.again = s.waitQuiet("the menu after the command")
        if program.again != program.ready:
            cells = sum(a != b for ra, rb in zip(program.again[0], program.ready[0])
                        for a, b in zip(ra, rb))
            program.notes.append(f"the menu screen after a command differs from the first "
                                 f"one in {cells} cells" +
                                 ("" if program.again[1] == program.ready[1] else
                                  " and the cursor"))
        s.send(b"\x1b")
        s.waitExit()
    finally:
        s.close()


def measure(program, cwd):
    s = Session(program.argv, program.env, cwd)
    figures = {}
    try:
        stamp = s.waitScreen(program.ready, "the first menu screen")
        figures["bytes"] = s.bytes
        figures["ready"] = (stamp - s.started) / 1e6
        keyPid = s.pid if program.keyProcess is None else waitUntil(
            lambda: [p for p, c in descendants(s.pid) if c == program.keyProcess],
            program.keyProcess)[0]
        # Someone sitting at the menu: menu gives its scratch memory back once no key has
        # come for its idle time.
        while True:
            frame = s.nextFrame(scale.QUIET_SECONDS)
            if frame is None:
                break
            s.feed(frame[1])
        os.sync()
        figures["keyRss"] = memoryOf(keyPid)[0]
        sent = s.send(s.arrow(program.moveKey))
        figures["move"] = (s.waitScreen(program.moved, "the highlight to move") - sent) / 1e6
        s.send(b"\r")
        sleeper = waitUntil(lambda: [p for p, c in descendants(s.pid) if c == "sleep"],
                            "the command to start")[0]
        os.sync()
        figures["rss"], figures["dirty"] = memoryOf(s.pid)
        others = [(p, c) for p, c in descendants(s.pid) if p != sleeper]
        figures["others"] = sum(memoryOf(p)[0] for p, _ in others)
        figures["otherNames"] = sorted({c for _, c in others})
        figures["tree"] = figures["rss"] + figures["others"]
        figures["parts"] = mappingBreakdown(s.pid)
        figures["resident"] = commOf(s.pid)
        before = s.bytes
        os.kill(sleeper, signal.SIGTERM)
        s.waitScreen(program.again, "the menu after the command")
        figures["redraw"] = s.bytes - before
        sent = s.send(b"\x1b")
        figures["esc"] = (s.waitExit() - sent) / 1e6
    finally:
        s.close()
    return figures


PC_COLOR_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


def pcColorName(color):
    """pyte's name of a colour, the PC's base colour of a 256-colour or 24-bit value (as
    pyte holds them: six hex digits) by the nearest of the palette."""
    if not re.fullmatch(r"[0-9a-f]{6}", color or ""):
        return color
    rgb = [int(color[i:i + 2], 16) for i in (0, 2, 4)]
    nearest = min(range(16), key=lambda pc: sum((a - b) ** 2 for a, b in zip(rgb, VGA[pc])))
    return PC_COLOR_NAMES[nearest & 7]


def modelCheck(program):
    """Whether the terminal shows what the screen model holds: the same glyph in every
    cell, the PC's colours (the emulator keeps no separate bright colours, so brightness
    is only held to be shown one way for each attribute) and the cursor."""
    rows, cursor = program.ready
    cells = program.model["cells"]
    styleOf = {}
    for r in range(ROWS):
        for c in range(COLUMNS):
            code, attribute = cells[r][c]
            data, fg, bg, bold, reverse = rows[r][c]
            fg, bg = (None if fg is None else pcColorName(fg)), pcColorName(bg)
            want = " " if code in BLANK_CODES else GLYPH[code]
            if data != want:
                return f"cell {r},{c} shows {data!r}, the model holds {want!r}"
            wantBg = PC_COLOR_NAMES[(attribute >> 4) & 7]
            wantFg = None if code in BLANK_CODES else PC_COLOR_NAMES[attribute & 7]
            if reverse or bg != wantBg or fg != wantFg:
                return (f"cell {r},{c} in colours {fg}/{bg}{' reversed' if reverse else ''}, "
                        f"the model has attribute {attribute:02x}")
            key = ("blank", (attribute >> 4) & 7) if code in BLANK_CODES else attribute
            style = (bg, reverse) if code in BLANK_CODES else (fg, bg, bold, reverse)
            if styleOf.setdefault(key, style) != style:
                return f"cell {r},{c}: attribute {attribute:02x} shows in two ways"
    if cursor != tuple(program.model["cursor"]):
        return f"cursor at {cursor}, the model has it at {program.model['cursor']}"
    return None


# ---------------------------------------------------------------- the table

def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--menu", action="append", default=[],
                        help="LABEL=PATH of a menu executable (repeatable)")
    parser.add_argument("--model", help="output of screenmodel for the bench's menu file")
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--peers", default="dialog,whiptail")
    parser.add_argument("--shells", default="dash,bash")
    parser.add_argument("--sessions", type=int, default=0,
                        help="sessions of each program at once in the scale section (0: none)")
    parser.add_argument("--scale-shells", default="dash",
                        help="loop shells of the peers in the scale section")
    parser.add_argument("--no-scale", action="append", default=[],
                        help="LABEL of a --menu left out of the scale section")
    parser.add_argument("--cycles", type=int, default=0,
                        help="choose-run-return cycles of each menu measured (0: none)")
    args = parser.parse_args()

    os.makedirs(args.workdir, exist_ok=True)
    with open(os.path.join(args.workdir, "bench.dat"), "w") as f:
        f.write(menuFile())
    baseEnv = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": args.workdir,
               "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    model = readModel(args.model) if args.model else None

    programs = []
    for index, given in enumerate(args.menu):
        label, path = given.split("=", 1)
        env = dict(baseEnv, MENU_PACE="0")
        programs.append(Program(label, [path, "bench.dat"], env, b"C", None, model))
        programs[-1].scale = label not in args.no_scale
        if index == 0:
            # The other colour modes, for their bytes against their bound, ready time
            # and memory (not by the hundred, nor in the cycles).
            for mode, modeEnv in COLOR_MODES:
                if mode == "256":
                    continue
                programs.append(Program(f"{label}, {mode} colours", [path, "bench.dat"],
                                        dict(env, **modeEnv), b"C", None, model))
                programs[-1].colorMode = mode
                programs[-1].scale = programs[-1].cycles = False
            # The interpreter that execs a lone command itself: no second shell stays.
            programs.append(Program(f"{label}, COMSPEC=/bin/bash", [path, "bench.dat"],
                                    dict(env, COMSPEC="/bin/bash"), b"C", None, model))
    for tool in [t for t in args.peers.split(",") if t]:
        for shell in [s for s in args.shells.split(",") if s]:
            script = os.path.join(args.workdir, f"{tool}-loop.sh")
            with open(script, "w") as f:
                f.write(loopScript(tool))
            programs.append(Program(f"{tool}, {shell} loop", [f"/bin/{shell}", script],
                                    baseEnv, b"B", tool))
            programs[-1].scale = shell in args.scale_shells.split(",")

    results = []
    for program in programs:
        try:
            calibrate(program, args.workdir)
            runs = [measure(program, args.workdir) for _ in range(args.runs)]
        except BenchError as e:
            print(f"{program.name}: {e}", file=sys.stderr, flush=True)
            results.append((program, None))
            continue
        results.append((program, runs))
        print(f"measured {program.name}", file=sys.stderr, flush=True)

    header = ["program", "bytes", "ready ms", "key ms", "Esc ms", "RSS key kB",
              "resident", "RSS kB", "dirty kB", "tree kB", "redraw B"]
    widths = [24, 7, 10, 8, 9, 12, 10, 8, 10, 9, 10]
    print(f"Medians of {args.runs} runs, each program in an {COLUMNS} x {ROWS} pty "
          f"(TERM={baseEnv['TERM']}, LANG={baseEnv['LANG']}).")
    print("".join(h.ljust(w) if i == 0 else h.rjust(w) for i, (h, w) in
                  enumerate(zip(header, widths))))
    footnotes = []
    for program, runs in results:
        if runs is None:
            print(program.name.ljust(widths[0]) + "failed (see above)")
            continue
        def m(key):
            return median([r[key] for r in runs])
        cells = [program.name, f"{m('bytes'):.0f}", f"{m('ready'):.2f}", f"{m('move'):.3f}",
                 f"{m('esc'):.1f}", f"{m('keyRss'):.0f}", runs[0]["resident"],
                 f"{m('rss'):.0f}", f"{m('dirty'):.0f}", f"{m('tree'):.0f}",
                 f"{m('redraw'):.0f}"]
        print("".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in
                      enumerate(zip(cells, widths))))
        if program.model is not None:
            parts = runs[-1]["parts"]
            footnotes.append(f"{program.name}: its VmRSS while the command runs, by mapping: " +
                             ", ".join(f"{k} {v} kB" for k, v in
                                       sorted(parts.items(), key=lambda kv: -kv[1]) if v))
        if runs[0]["otherNames"]:
            footnotes.append(f"{program.name}: also resident while the command runs: "
                             f"{', '.join(runs[0]['otherNames'])} ({m('others'):.0f} kB RSS)")
        for note in program.notes:
            footnotes.append(f"{program.name}: {note}")
    bounds = {}
    if model is not None:
        global colorMode
        for mode, _ in COLOR_MODES:
            colorMode = mode
            bounds[mode] = lowerBound(model)
        print()
        print(f"Lower bound for menu's first screen, computed from the screen model "
              f"({model['calls']} video service calls), by colour mode: " +
              ", ".join(f"{mode} colours {bound} bytes" for mode, bound in bounds.items()) + ".")
        for program, runs in results:
            if runs is None or program.model is None:
                continue
            b = median([r["bytes"] for r in runs])
            bound = bounds[program.colorMode]
            problem = modelCheck(program)
            print(f"  {program.name} ({program.colorMode} colours): {b:.0f} bytes = "
                  f"{b / bound:.2f} x the bound of {bound} (goal 1.1 x: {1.1 * bound:.0f}); "
                  f"the terminal shows the model: "
                  f"{'yes' if problem is None else 'NO, ' + problem}")
    peers = [runs for program, runs in results if runs is not None and program.model is None]
    menus = [(program, runs) for program, runs in results
             if runs is not None and program.model is not None]
    if peers and menus and model is not None:
        def best(key):
            return min(median([r[key] for r in runs]) for runs in peers)
        fastestReady, fastestEsc, smallestShell = best("ready"), best("esc"), best("rss")
        print()
        print(f"Goals (fastest peer ready {fastestReady:.2f} ms, Esc {fastestEsc:.1f} ms; "
              f"smallest resident peer shell {smallestShell:.0f} kB):")
        for program, runs in menus:
            def m(key):
                return median([r[key] for r in runs])
            bound = bounds[program.colorMode]
            checks = [
                (f"bytes <= 1.1 x bound ({program.colorMode} colours: {bound})",
                 m("bytes") <= 1.1 * bound, f"{m('bytes') / bound:.2f} x"),
                ("ready <= a third of the fastest peer", m("ready") <= fastestReady / 3,
                 f"{m('ready'):.2f} ms"),
                ("Esc <= a tenth of the fastest peer", m("esc") <= fastestEsc / 10,
                 f"{m('esc'):.1f} ms"),
                ("key to highlight <= 1 ms", m("move") <= 1.0, f"{m('move'):.3f} ms"),
                ("RSS while a command runs <= 64 kB and <= 1/20 of the smallest peer shell",
                 m("rss") <= 64 and m("rss") <= smallestShell / 20, f"{m('rss'):.0f} kB"),
            ]
            print(f"  {program.name}:")
            for name, ok, value in checks:
                print(f"    {name}: {value}, {'met' if ok else 'NOT met'}")
    if footnotes:
        print()
        for note in footnotes:
            print(note)
    print()
    print("bytes: written to the terminal until the first complete menu screen (menu: title "
          "screen and menu, pacing off). ready: start to that screen. key: arrow key to the "
          "highlight moved. Esc: Esc to the end of the launcher (the loop's shell for the "
          "peers). RSS key: the process that reads the keys, waiting (once silent for "
          f"{scale.QUIET_SECONDS:g} s). resident, RSS, dirty: "
          "the process that stays while the chosen command (sleep) runs, VmRSS and "
          "Private_Dirty after a sync; tree: VmRSS of every process of the launcher that "
          "stays, the command's own process left out. redraw: bytes from the command's end to the menu "
          "screen again.")

    if args.cycles > 0:
        cycles = []
        for program, runs in results:
            if runs is None or program.model is None or not program.cycles:
                continue
            try:
                cycles.append((program.name, scale.measureCycles(program, args.workdir,
                                                                 args.cycles, Session)))
            except (BenchError, scale.ScaleError) as e:
                cycles.append((program.name, str(e)))
            print(f"cycles of {program.name} measured", file=sys.stderr, flush=True)
        scale.printCycles(cycles, args.cycles)

    if args.sessions > 0:
        many = []
        for program, runs in results:
            if runs is None or not program.scale:
                continue
            try:
                figures = scale.measureScale(program, args.sessions, args.workdir)
            except (BenchError, scale.ScaleError) as e:
                figures = str(e)
            many.append((program, figures))
            print(f"{args.sessions} sessions of {program.name} measured", file=sys.stderr,
                  flush=True)
        scale.printScale([(p.name, f) for p, f in many], args.sessions)
        scale.printScaleGoals([(p, f) for p, f in many if p.model is not None])


if __name__ == "__main__":
    main()
