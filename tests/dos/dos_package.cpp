// The DOS package as a DOS user gets it: the zip that tests/package builds, unpacked
// into drive C: with unzip, and BIN\MENU.COM run on the package's own sample menu file,
// whose NOTICE entry runs the package's BIN\NOTICE.COM.
#include <gtest/gtest.h>

#include <filesystem>

#include "dosbox.h"
#include "pc/sim/sim.h"

namespace {

using namespace simKey;
namespace fs = std::filesystem;

TEST(DosPackage, UnzippedMenuRunsItsSampleAndItsNotice)
{
    if (!fs::exists(DOS_PACKAGE_ZIP))
        GTEST_SKIP() << DOS_PACKAGE_ZIP " was not built (the package tests are left out)";
    DosBox box("package");
    fs::path drive = box.folder() / "c";
    // Only the package's programs: the images the other DOS tests put there go.
    fs::remove(drive / "MENU.COM");
    fs::remove(drive / "NOTICE.COM");
    std::string unzip = "unzip -q '" DOS_PACKAGE_ZIP "' -d '" + drive.string() + "'";
    ASSERT_EQ(std::system(unzip.c_str()), 0);

    // Home to NOTICE (the last entry) and run it, a key for the notice, then leave.
    box.keys({end, enter, space, esc});
    box.command("set PATH=C:\\BIN");
    box.command("BIN\\MENU.COM DOC\\VTMENU\\VT7100.DAT");
    box.saveErrorlevel("RC.TXT");
    std::string problem;
    ASSERT_TRUE(box.run(&problem)) << problem;

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), 4u);
    const DosScreen &menu = waits[0];
    EXPECT_EQ(menu.rowText(22).substr(0, 35), "\xBA  COMMAND  DIR  MEM  VER  NOTICE  ") << menu.text();
    EXPECT_NE(menu.rowText(21).find(" Arrows move, Enter runs, Esc leaves "), std::string::npos)
        << menu.text();
    EXPECT_EQ(menu.rowText(12).substr(54, 18), "Vantor Series 7100") << menu.text();
    EXPECT_EQ(menu.attribute(22, 1), 0x1B);   // light cyan on blue, as the sample sets
    EXPECT_EQ(waits[1].cursorColumn, 27) << waits[1].text();   // NOTICE highlighted

    const DosScreen &notice = waits[2];
    EXPECT_EQ(notice.rowText(23).substr(0, 30), "Strike a key when ready . . . ") << notice.text();
    EXPECT_TRUE(waits[3].cells == menu.cells) << waits[3].text();   // the menu is back
    EXPECT_EQ(box.errorlevel("RC.TXT"), 0);
}

}  // namespace
