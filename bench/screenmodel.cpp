// Runs menu on the in-memory PC up to its first wait for a key and prints what the
// screen model holds then: the first complete menu screen, the reference from which
// the bench computes the bytes a perfect renderer needs, and against which it checks
// what the real terminal shows.
//
// Usage: screenmodel MENUFILE
// Output: "cursor ROW COLUMN", "border COLOR", "calls N" (video service calls made),
// then 25 lines of 80 cells, each cell four hex digits: character, attribute.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "pc/sim/sim.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenmodel MENUFILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "screenmodel: can't read %s\n", argv[1]);
        return 2;
    }
    std::stringstream contents;
    contents << in.rdbuf();

    simReset();
    sim.files["bench.dat"] = contents.str();
    sim.switchChar = '-';
    sim.pathListSeparator = ':';
    sim.directorySeparator = '/';
    sim.defaultInterpreter = "/bin/sh";
    sim.timeCx = 0x0C1E;   // any seed: the finished screen does not depend on it
    sim.timeDx = 0x2A11;
    int status = simRun({"bench.dat"});
    if (status != simKeysExhausted) {
        std::fprintf(stderr, "screenmodel: menu ended with status %d before waiting for a key\n",
                     status);
        return 1;
    }
    int calls = 0;
    for (const SimEvent &e : sim.events)
        if (e.call == SimCall::setCursor || e.call == SimCall::scrollUp ||
            e.call == SimCall::writeCharAttr || e.call == SimCall::setBorder)
            ++calls;
    std::printf("cursor %d %d\nborder %d\ncalls %d\n", screenModel.cursorRow,
                screenModel.cursorColumn, screenModel.border, calls);
    for (int r = 0; r < screenRows; ++r) {
        for (int c = 0; c < screenColumns; ++c)
            std::printf("%02x%02x", simCharacter(r, c), simAttribute(r, c));
        std::printf("\n");
    }
    return 0;
}
