// A fresh launcher on a fresh in-memory PC for every test: the program-wide values
// go back to what they are when the program is loaded.
#ifndef TESTS_UNIT_MENU_FIXTURE_H
#define TESTS_UNIT_MENU_FIXTURE_H

#include "menu/main.h"
#include "menu/menufile.h"
#include "menu/support.h"
#include "menu/title.h"
#include "pc/sim/sim.h"

// The command line's values need no reset: the program sets them before any use.
inline void resetMenuState()
{
    simReset();
    resetSupportForTests();
    resetMenuFileForTests();
    resetTitleForTests();
}

#endif
