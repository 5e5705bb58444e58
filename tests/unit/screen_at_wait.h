// What the tests of the real programs (DOSBox, wine) compare with: the in-memory PC's
// screen at a wait for a key, and the format description's worked example.
#ifndef TESTS_UNIT_SCREEN_AT_WAIT_H
#define TESTS_UNIT_SCREEN_AT_WAIT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "pc/host/screenmodel.h"

// The example menu file of the format's description, with DOS line ends and a Ctrl-Z
// behind which nothing may be read.
inline const std::string workedExample =
    "SET COLOR FOREGRND LIGHT CYAN\r\n"
    "SET COLOR BACKGRND BLUE\r\n"
    "\r\n"
    "SET TEXT \"Choose a program\"\r\n"
    "Ledger ledger.exe /m\r\n"
    "Reports report /all\r\n"
    "SET COLOR FOREGRND LIGHT BLUE\r\n"
    "Directory dir /p\r\n"
    "\x1A"
    "Hidden hidden\r\n";

// The screen of the in-memory PC when menu waits for key number `wait` (from 0) of
// the script, with menuFile as vt7100.dat in the current directory and an interpreter
// that runs every chosen line.
inline ScreenModel simScreenAtWait(const std::string &menuFile, const std::vector<uint16_t> &keys,
                                   size_t wait)
{
    resetMenuState();
    sim.files["vt7100.dat"] = menuFile;
    sim.environment["COMSPEC"] = "C:\\COMMAND.COM";
    sim.keys.assign(keys.begin(), keys.begin() + (long)wait);
    EXPECT_EQ(simRun({}), simKeysExhausted);
    return screenModel;
}

#endif
