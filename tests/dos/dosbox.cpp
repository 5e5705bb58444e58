/*
 * Builds one DOSBox session on the host, runs it and decodes what it left behind. The methods that
 * add files, keys, mouse acts and batch lines only write into the drive folder or fill members;
 * run() turns the members into dosbox.conf, starts the emulator through the shell and waits for
 * it. Call them before run(), and read the results after it while the object still lives, as the
 * folder normally goes with it. Screens are decoded from the byte layout that keyfeed.cpp writes.
 */
#include "dosbox.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Sound off, the fastest the host can give, and nothing of the user's own settings.
const char configuration[] = R"([sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[serial]
serial1=disabled
serial2=disabled
[autoexec]
)";

// Host seconds for the whole batch, not for each command.
const int timeLimitSeconds = 120;

// Makes one shell word: a quote inside closes the string, adds an escaped quote and opens it
// again, so it's becomes 'it'\''s'.
std::string quoted(const fs::path &path)
{
    std::string text = "'";
    for (char c : path.string()) {
        if (c == '\'')
            text += "'\\''";
        else
            text += c;
    }
    return text + "'";
}

// A file that cannot be opened gives an empty string, which callers treat like an empty file.
std::string readWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// DOSBox makes the names of new files upper case; look the name up either way.
fs::path onDrive(const fs::path &drive, const std::string &name)
{
    std::string upper = name;
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    fs::path path = drive / upper;
    return fs::exists(path) ? path : drive / name;
}

DosScreen parseScreen(const std::string &bytes)
{
    DosScreen screen;
    // 4000 bytes of cells, 2 of cursor, 1 of border, 1 of function and 2 of key make 4006. A
    // shorter file gives a screen with empty cells, on which rowText() and character() must not be
    // called.
    if (bytes.size() < 4006)
        return screen;
    screen.cells.assign(bytes.begin(), bytes.begin() + 4000);
    screen.cursorColumn = (uint8_t)bytes[4000];
    screen.cursorRow = (uint8_t)bytes[4001];
    screen.border = (uint8_t)bytes[4002] == 0xFF ? -1 : (uint8_t)bytes[4002];
    screen.function = (uint8_t)bytes[4003] == 0xFF ? -1 : (uint8_t)bytes[4003];
    // Low byte first: the bytes 1Bh 01h give 0x011B, Esc.
    screen.key = (uint16_t)((uint8_t)bytes[4004] | (uint8_t)bytes[4005] << 8);
    return screen;
}

} // namespace

std::string DosScreen::rowText(int row) const
{
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += (char)character(row, column);
    return text;
}

std::string DosScreen::text() const
{
    if (cells.empty())
        return "(no screen)\n";
    std::string text;
    for (int row = 0; row < 25; ++row) {
        // Swapping one character for one keeps every row 80 wide, so columns can still be counted
        // in a failure message.
        for (char c : rowText(row))
            text += (unsigned char)c >= 32 && (unsigned char)c < 127 ? c : '#';
        text += '\n';
    }
    return text + "cursor (" + std::to_string(cursorRow) + ", " + std::to_string(cursorColumn) +
           ")\n";
}

DosBox::DosBox(const std::string &name, bool clobbering) : clobbering_(clobbering)
{
    folder_ = support::makeTempFolder("dos-" + name + (clobbering ? "-clobbered" : ""));
    drive_ = folder_ / "c";
    fs::create_directory(drive_);
    // copy_file throws when an image is missing, so the test fails here and not later inside
    // DOSBox.
    for (const char *image : {"MENU.COM", "NOTICE.COM", "KEYFEED.COM", "CLOBBER.COM"})
        fs::copy_file(fs::path(DOS_IMAGE_DIR) / image, drive_ / image);
}

DosBox::~DosBox()
{
    // A failed test keeps its folder, for a look at the screens and the log.
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "DOSBox folder kept: %s\n", folder_.c_str());
    else
        fs::remove_all(folder_);
}

void DosBox::put(const std::string &name, const std::string &bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete on disk at
    // once; an earlier file of that name is replaced.
    std::ofstream(drive_ / name, std::ios::binary) << bytes;
}

// A second call replaces the script and does not add to it. KEYFEED reads at most 1024 keys.
void DosBox::keys(const std::vector<uint16_t> &keys)
{
    std::string bytes;
    for (uint16_t key : keys) {
        bytes += (char)(key & 0xFF);
        bytes += (char)(key >> 8);
    }
    put("KEYS.BIN", bytes);
}

void DosBox::mouse(const std::vector<MouseAct> &acts)
{
    std::string bytes;
    auto word = [&](uint16_t w) {
        bytes += (char)(w & 0xFF);
        bytes += (char)(w >> 8);
    };
    for (const MouseAct &a : acts) {
        word(a.afterKeys);
        // Button in the high byte, kind in the low one: a press of the middle button is 0x0200.
        word((uint16_t)(a.button << 8 | a.kind));
        word((uint16_t)(a.row << 8 | a.column));
        word((uint16_t)a.turns);
    }
    put("MOUSE.BIN", bytes);
    // The leading space matters: run() appends this straight after the folder argument. The last
    // call of mouse() or noMouseDriver() decides.
    mouseArgument_ = " mouse.bin";
}

void DosBox::noMouseDriver()
{
    mouseArgument_ = " NONE";
}

void DosBox::command(const std::string &line)
{
    lines_.push_back(line);
}

void DosBox::saveErrorlevel(const std::string &file)
{
    // IF ERRORLEVEL n holds for every level of n or more, so the last match wins.
    command("set rc=0");
    // An exit code of 3 passes the tests for 1, 2 and 3 and leaves rc at 3; codes above 16 are
    // saved as 16.
    for (int level = 1; level <= 16; ++level)
        command("if errorlevel " + std::to_string(level) + " set rc=" + std::to_string(level));
    command("echo %rc%>" + file);
}

void DosBox::saveScreen(const std::string &file)
{
    command("keyfeed /s c:\\" + file);
}

bool DosBox::run(std::string *problem)
{
    // KEYFEED does not stay resident without a script file; with an empty one every wait gets Esc.
    if (!fs::exists(drive_ / "KEYS.BIN"))
        keys({});
    std::ofstream conf(folder_ / "dosbox.conf");
    // The text ends with the [autoexec] header, so every line written from here on is part of the
    // batch.
    conf << configuration;
    conf << "@echo off\n";
    conf << "mount c \"" << drive_.string() << "\"\n";
    conf << "c:\n";
    conf << "keyfeed keys.bin c:\\" << mouseArgument_ << "\n";
    if (clobbering_) {
        const char *options = getenv("DOS_CLOBBER_OPTIONS");
        conf << "clobber " << (options != nullptr ? options : "") << "\n";
    }
    for (const std::string &line : lines_)
        conf << line << "\n";
    conf << "exit\n";
    // Flushes the buffered lines before DOSBox reads the file.
    conf.close();

    // DOSBox ends by itself at the end of the batch; the limit is for a program that
    // waits for ever (for a key that no script gives, say).
    std::string shell = "cd " + quoted(folder_) +
                        " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=" +
                        quoted(folder_) + " timeout -k 10 " + std::to_string(timeLimitSeconds) +
                        " " + quoted(DOSBOX_PROGRAM) +
                        " -conf dosbox.conf -noconsole -exit > dosbox.log 2>&1";
    int status = std::system(shell.c_str());
    if (status == -1 || !WIFEXITED(status)) {
        *problem = "DOSBox could not be run";
        return false;
    }
    int code = WEXITSTATUS(status);
    // timeout exits with 124 when the limit passes, and 137 (128 + 9) shows that the kill signal
    // was needed 10 seconds later.
    if (code == 124 || code == 137) {
        *problem = "DOSBox ran past " + std::to_string(timeLimitSeconds) + " s; folder " +
                   folder_.string();
        return false;
    }
    if (code != 0) {
        *problem = "DOSBox ended with status " + std::to_string(code) + ":\n" +
                   readWhole(folder_ / "dosbox.log");
        return false;
    }
    // Says only that DOSBox itself ended well; a DOS program's exit code shows through
    // saveErrorlevel().
    return true;
}

std::vector<DosScreen> DosBox::waits() const
{
    std::vector<DosScreen> screens;
    // Counts up to the first missing number. Screens saved at scripted mouse acts share the
    // numbering, so they appear among the waits with function 1 and key 0.
    for (int number = 0;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "S%03d.SCR", number);
        if (!fs::exists(drive_ / name))
            break;
        screens.push_back(parseScreen(readWhole(drive_ / name)));
    }
    return screens;
}

DosScreen DosBox::screen(const std::string &file) const
{
    return parseScreen(readWhole(onDrive(drive_, file)));
}

std::string DosBox::read(const std::string &file) const
{
    return readWhole(onDrive(drive_, file));
}

bool DosBox::exists(const std::string &file) const
{
    return fs::exists(onDrive(drive_, file));
}

int DosBox::errorlevel(const std::string &file) const
{
    if (!exists(file))
        return -1;
    std::string text = read(file);
    try {
        // stoi stops at the line end that echo adds, and throws when the file holds no number.
        return std::stoi(text);
    } catch (...) {
        return -1;
    }
}
