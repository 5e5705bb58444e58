#!/usr/bin/python3
"""The slow-line table: bytes and time until the menu can be used, over lines of
2400 to 38400 baud.

Each program runs in an 80 x 25 pty whose speed is set with cfsetospeed (what the
program reads as the line's speed), and a relay reads the pty at that rate, ten bits
a byte, as a serial line carries them (driver.Session with a baud). The figure is
the moment the relay has passed on the byte that completes the first menu screen
(learnt in a calibration run at full speed), less the program's start; bytes are
those passed until then. menu runs at its default pace and unpaced (MENU_PACE=0: its
final screen alone), dialog and whiptail in the dash loop of the main table.

Goal: below 38400 baud, menu's time to the bar at its default pace within 1.25 times
its unpaced time; at 38400 the reveal as on any fast line (its bytes as in the main
table's "menu (build/, default)" runs would be with the pace on).
"""

import argparse
import os
import statistics
import sys

import driver

SPEEDS = [2400, 9600, 19200, 38400]


def measure(program, baud, cwd):
    s = driver.Session(program.argv, program.env, cwd, baud=baud)
    try:
        stamp = s.waitScreen(program.ready, "the first menu screen")
        return s.bytes, (stamp - s.started) / 1e9
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--menu", required=True, help="the menu executable")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workdir", required=True)
    args = parser.parse_args()

    os.makedirs(args.workdir, exist_ok=True)
    with open(os.path.join(args.workdir, "bench.dat"), "w") as f:
        f.write(driver.menuFile())
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": args.workdir,
           "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    programs = [driver.Program("menu, default pace", [args.menu, "bench.dat"], env, b"C", None),
                driver.Program("menu, MENU_PACE=0", [args.menu, "bench.dat"],
                               dict(env, MENU_PACE="0"), b"C", None)]
    for tool in ["dialog", "whiptail"]:
        script = os.path.join(args.workdir, f"{tool}-loop.sh")
        with open(script, "w") as f:
            f.write(driver.loopScript(tool))
        programs.append(driver.Program(f"{tool}, dash loop", ["/bin/dash", script], env,
                                       b"B", tool))

    figures = {}
    for program in programs:
        try:
            driver.calibrate(program, args.workdir)
            for baud in SPEEDS:
                runs = [measure(program, baud, args.workdir) for _ in range(args.runs)]
                figures[program.name, baud] = (statistics.median(r[0] for r in runs),
                                               statistics.median(r[1] for r in runs))
        except driver.BenchError as e:
            print(f"{program.name}: {e}", file=sys.stderr, flush=True)
        print(f"slow lines: measured {program.name}", file=sys.stderr, flush=True)

    print()
    print(f"Slow lines: bytes and seconds until the first menu screen, medians of "
          f"{args.runs} runs (TERM={env['TERM']}, LANG={env['LANG']}; the pty's speed set "
          f"with cfsetospeed, its bytes relayed at that rate, 10 bits a byte).")
    print("program".ljust(22) + "".join(f"{baud} baud".rjust(18) for baud in SPEEDS))
    for program in programs:
        cells = []
        for baud in SPEEDS:
            got = figures.get((program.name, baud))
            cells.append("failed" if got is None else f"{got[0]:.0f} B {got[1]:6.2f} s")
        print(program.name.ljust(22) + "".join(c.rjust(18) for c in cells))
    print("Goal: below 38400 baud, menu at its default pace within 1.25 x its unpaced time "
          "(38400: the reveal of a fast line):")
    for baud in SPEEDS:
        paced = figures.get((programs[0].name, baud))
        unpaced = figures.get((programs[1].name, baud))
        if paced is None or unpaced is None:
            continue
        ratio = paced[1] / unpaced[1]
        verdict = ("met" if ratio <= 1.25 else "NOT met") if baud < 38400 else "no goal"
        print(f"  {baud} baud: {paced[1]:.2f} s = {ratio:.2f} x {unpaced[1]:.2f} s, "
              f"bytes {paced[0] / unpaced[0]:.2f} x: {verdict}")


if __name__ == "__main__":
    main()
