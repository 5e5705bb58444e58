#!/bin/sh
# The first menu screen as the in-memory PC's screen model holds it: bench/model.sh WORK
# writes the bench's menu file as WORK/bench.dat and its screen as WORK/model.txt, with
# which the driver checks each screen and breaks resident figures down by mapping.
# Built from the in-memory PC's own set of the shared layer (as pccommon in
# CMakeLists.txt): the host's reader and the programs' name and version belong to the
# real programs, and so do menu's host start and check (MENU_HOST_SOURCES). Run from
# the top of the tree.
set -e
work=$1
g++ -std=c++17 -O1 -I. -o "$work/screenmodel" bench/screenmodel.cpp pc/sim/*.cpp \
    lib/bytes.cpp lib/heap.cpp pc/host/screenmodel.cpp \
    pc/dos/textfile.cpp pc/host/uslayout.cpp lib/draw.cpp \
    menu/main.cpp menu/support.cpp menu/menufile.cpp menu/menubar.cpp menu/runner.cpp \
    menu/title.cpp
/usr/bin/python3 -c 'import sys; sys.path.insert(0, "bench"); import driver
open(sys.argv[1], "w").write(driver.menuFile())' "$work/bench.dat"
"$work/screenmodel" "$work/bench.dat" > "$work/model.txt"
