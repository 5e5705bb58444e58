// A terminal emulator's screen for the tests: libvterm fed with bytes and read back as
// the cells a person would see. The renderer's tests feed it the renderer's bytes, the
// terminal harness a program's output from its pseudo-terminal, the rough tests a whole
// run's output to see what state a terminal is left in.
#ifndef TESTS_VTERM_VTSCREEN_H
#define TESTS_VTERM_VTSCREEN_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace vt {

// A colour as the terminal holds it for a cell.
struct Color {
    enum Kind { defaultColor, indexed, rgb };
    Kind kind = defaultColor;
    uint8_t index = 0;          // kind == indexed: 0-255 (SGR 30-37 give 0-7, 90-97 give 8-15)
    uint8_t red = 0, green = 0, blue = 0;  // kind == rgb; for the others, the palette's value
};

// The PC's colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8-15 their bright forms. The terminal's own order (ANSI) differs.
enum PcColor {
    pcBlack, pcBlue, pcGreen, pcCyan, pcRed, pcMagenta, pcBrown, pcLightGray,
    pcDarkGray, pcLightBlue, pcLightGreen, pcLightCyan, pcLightRed, pcLightMagenta,
    pcYellow, pcWhite
};

// One cell of the screen.
struct Cell {
    char32_t ch = U' ';         // the first code point of the cell; blank cells give ' '
    Color fg, bg;               // as set by SGR, before reverse video is applied
    bool bold = false, underline = false, blink = false, reverse = false, italic = false;

    // The colour a person sees, as a PC colour number. Reverse video swaps the two; a
    // default foreground counts as light grey and a default background as black; a bold
    // foreground of one of the eight base colours counts as its bright form; 256-colour
    // and RGB values count as the nearest of the PC's sixteen (its VGA palette).
    int shownFg() const;
    int shownBg() const;
};

struct Position {
    int row = 0, column = 0;
    bool operator==(const Position &other) const {
        return row == other.row && column == other.column;
    }
};

// The red, green and blue of an index 16-255 of the 256-colour palette, as xterm and the
// terminals after it show it.
void xtermPaletteRgb(int index, long *red, long *green, long *blue);

// UTF-8 of one code point.
std::string utf8(char32_t c);

class Screen {
public:
    // An emulator as a terminal window starts: UTF-8, the alternate screen available,
    // default pen, cursor home and shown.
    Screen(int rows, int columns);
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // Bytes the terminal receives.
    void feed(const char *bytes, size_t length);
    void feed(const std::string &bytes) { feed(bytes.data(), bytes.size()); }
    // Bytes of the test's own doing (marks over the screen): lines they scroll off the
    // top are not counted.
    void feedUncounted(const std::string &bytes);
    // The window's new size. The rows libvterm moves off the top when it shrinks are the
    // emulator's doing, not a scroll by the program: not counted either.
    void resize(int rows, int columns);

    // Where the bytes the terminal sends go: its answers (cursor position reports,
    // device attributes) and the keys of pressKey(). Unset, they are dropped.
    void onSend(std::function<void(const char *, size_t)> sink) { send_ = std::move(sink); }
    // A key as this terminal sends it, in the cursor-key mode (normal or application)
    // set by what it received: VTERM_KEY_* and VTERM_MOD_* of <vterm_keycodes.h>.
    void pressKey(int vtermKey, int vtermModifiers = 0);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    Cell cell(int row, int column) const;        // outside the screen: a blank
    std::string text(int row, int column, int length) const;   // UTF-8, blanks included
    Position cursor() const;
    bool cursorVisible() const { return cursorVisible_; }
    // Lines scrolled off the top so far (0 when nothing ever scrolled).
    int scrolledLines() const { return scrolledLines_; }
    // Window titles and icon names set, in order ("title: ...", "icon name: ...").
    const std::vector<std::string> &titles() const { return titles_; }
    // OSC and DCS strings the emulator does not know ("OSC ...", "DCS ...").
    const std::vector<std::string> &unknownStrings() const { return unknownStrings_; }
    // What the pen holds beyond the plain one ("bold", "underline", "a foreground
    // colour" ...); empty when text written now would come in the default look.
    std::vector<std::string> penAttributes() const;

private:
    friend struct ScreenCallbacks;
    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    int rows_, columns_;
    bool cursorVisible_ = true;
    int scrolledLines_ = 0;
    std::vector<std::string> titles_, unknownStrings_;
    std::function<void(const char *, size_t)> send_;
};

}  // namespace vt

#endif
