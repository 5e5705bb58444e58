// One run of DOSBox for a test: a folder of its own mounted as drive C: with the .COM
// images and the test's files, a batch of commands, and what the run left behind.
//
// KEYFEED.COM is made resident first with the test's keys: every wait for a key saves
// the screen as Snnn.SCR, so the test sees the screen at each wait, in order. A run
// with clobbering on makes CLOBBER.COM resident behind it: every interrupt call of the
// programs run then comes back with the upper halves of the 32-bit registers changed,
// as a 386-aware BIOS or resident program may leave them. The environment variable
// DOS_CLOBBER_OPTIONS, when set, is CLOBBER's command line there ("/A" also changes AX,
// to see that the checks notice a resident that breaks the 16-bit conventions).
#ifndef TESTS_DOS_DOSBOX_H
#define TESTS_DOS_DOSBOX_H

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

struct DosScreen {
    std::vector<uint8_t> cells;   // 4000 bytes: character, attribute, row by row
    int cursorRow = -1;
    int cursorColumn = -1;
    int border = -1;              // the last colour set through 10h/0Bh, -1 when none was
    int function = -1;            // the keyboard function asked for (00h, 10h), -1 for /S
    uint16_t key = 0;             // the key that was given

    uint8_t character(int row, int column) const { return cells[(row * 80 + column) * 2]; }
    uint8_t attribute(int row, int column) const { return cells[(row * 80 + column) * 2 + 1]; }
    std::string rowText(int row) const;
    std::string text() const;     // the 25 rows, one per line, for failure messages
};

class DosBox {
public:
    explicit DosBox(const std::string &name, bool clobbering = false);
    ~DosBox();

    // A file on drive C:, written as given (no line-end translation).
    void put(const std::string &name, const std::string &bytes);
    void keys(const std::vector<uint16_t> &keys);
    // The mouse driver is KEYFEED's, acting out these acts (see keyfeed.cpp); or there
    // is no mouse driver at all. Without either, DOSBox's own driver is there.
    struct MouseAct {
        uint16_t afterKeys;
        uint8_t kind;      // 0 press, 1 release, 2 wheel
        uint8_t button;    // 0 left, 1 right, 2 middle
        uint8_t row, column;
        int16_t turns;
    };
    void mouse(const std::vector<MouseAct> &acts);
    void noMouseDriver();
    // A line of the batch that DOSBox runs.
    void command(const std::string &line);
    // The ERRORLEVEL of the command before, as a number in file.
    void saveErrorlevel(const std::string &file);
    // The screen as it is now, into file (read it with screen()).
    void saveScreen(const std::string &file);

    // Runs the batch to its end; false (with a message) when DOSBox failed or ran
    // past the time limit.
    bool run(std::string *problem);

    std::vector<DosScreen> waits() const;           // S000.SCR, S001.SCR, ...
    DosScreen screen(const std::string &file) const;
    std::string read(const std::string &file) const;
    int errorlevel(const std::string &file) const;   // -1 when the file is missing
    bool exists(const std::string &file) const;
    std::filesystem::path folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path drive_;
    std::vector<std::string> lines_;
    bool clobbering_;
    std::string mouseArgument_;
};

#endif
