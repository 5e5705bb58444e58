// A fresh launcher on a fresh in-memory PC for every test: the program-wide values
// go back to what they are when the program is loaded.
#ifndef TESTS_UNIT_MENU_FIXTURE_H
#define TESTS_UNIT_MENU_FIXTURE_H

#include <cstring>

#include "menu/main.h"
#include "menu/menufile.h"
#include "menu/title.h"
#include "pc/sim/sim.h"

inline void resetMenuState()
{
    simReset();
    showFreeSpace = 0;
    freeSpaceLowWater = 0xFFFF;
    menuFileName = nullptr;
    menuRing = nullptr;
    foregroundColor = 7;
    backgroundColor = 0;
    std::memset(promptText, 0, sizeof promptText);
    randomState[0] = randomState[1] = 0;
    computeAttributes();
}

#endif
