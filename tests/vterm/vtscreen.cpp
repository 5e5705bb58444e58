/*
 * Keeps one libvterm terminal per Screen and translates its state into the tests' own types and PC
 * colour numbers. Bytes go in through feed(), and while that call runs libvterm calls back into
 * ScreenCallbacks, which notes titles, unknown strings, scrolled lines and cursor visibility in
 * the Screen. Cells, cursor and pen are not mirrored but read from libvterm on request. Colours
 * keep their kind beside their RGB value, because the reduction to sixteen in shownFg() and
 * shownBg() depends on both.
 */
#include "vtscreen.h"

#include <vterm.h>

#include <utility>

namespace vt {

namespace {

// ANSI counts red as 1 and blue as 4, the PC the other way round, so bits 0 and 2 change places: 1
// becomes 4, 9 becomes 12.
constexpr int ansiToPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The 256-colour palette's cube and greys as xterm and the terminals after it have them
// (libvterm's own cube is another).
void xtermRgb(int index, long *red, long *green, long *blue)
{
    static const int level[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        *red = *green = *blue = 8 + 10 * (index - 232);
        return;
    }
    // Needs an index of 16 or more. 208 leaves 192: 192 / 36 = 5, 192 / 6 % 6 = 2 and 192 % 6 = 0
    // give 255, 135, 0.
    index -= 16;
    *red = level[index / 36];
    *green = level[index / 6 % 6];
    *blue = level[index % 6];
}

}  // namespace

void xtermPaletteRgb(int index, long *red, long *green, long *blue)
{
    xtermRgb(index, red, green, blue);
}

namespace {

int pcOf(const Color &color, bool foregroundField, bool bold)
{
    // Returns before the bold step below, so bold text in the default colour still counts as light
    // grey.
    if (color.kind == Color::defaultColor)
        return foregroundField ? pcLightGray : pcBlack;
    int ansi = color.kind == Color::indexed && color.index < 16 ? color.index : -1;
    if (ansi < 0) {
        long red = color.red, green = color.green, blue = color.blue;
        // The RGB values stored with an indexed colour come from libvterm's palette, so they are
        // replaced by xterm's before comparing.
        if (color.kind == Color::indexed)
            xtermRgb(color.index, &red, &green, &blue);
        // 256-colour and RGB values: the nearest of the PC's sixteen (the VGA palette, in
        // the terminal's order), by the values libvterm shows them with.
        static const uint8_t palette[16][3] = {
            {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0xAA, 0x55, 0x00},
            {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x00, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA},
            {0x55, 0x55, 0x55}, {0xFF, 0x55, 0x55}, {0x55, 0xFF, 0x55}, {0xFF, 0xFF, 0x55},
            {0x55, 0x55, 0xFF}, {0xFF, 0x55, 0xFF}, {0x55, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
        long best = -1;
        for (int i = 0; i < 16; ++i) {
            long dr = red - palette[i][0], dg = green - palette[i][1], db = blue - palette[i][2];
            long distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the earlier entry on a tie: 255, 135, 0 is 9725 away
            // from both entry 3 and entry 9, so 3 stays and becomes PC brown.
            if (best < 0 || distance < best) {
                best = distance;
                ansi = i;
            }
        }
    }
    // Applies to a nearest match too: a bold 208, matched to 3, becomes 11 and so PC yellow.
    if (foregroundField && bold && ansi < 8)
        ansi += 8;
    return ansiToPc[ansi];
}

Color convertColor(const VTermScreen *screen, VTermColor color)
{
    Color result;
    // Must come first: a default colour is a flag beside the type bits, so it would also pass as
    // indexed or RGB.
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
        result.kind = Color::defaultColor;
    else if (VTERM_COLOR_IS_INDEXED(&color)) {
        result.kind = Color::indexed;
        result.index = color.indexed.idx;
    } else
        result.kind = Color::rgb;
    // Rewrites the colour in place, so kind and index have to be taken before it; the parameter is
    // a copy for this reason.
    vterm_screen_convert_color_to_rgb(screen, &color);
    result.red = color.rgb.red;
    result.green = color.rgb.green;
    result.blue = color.rgb.blue;
    return result;
}

}  // namespace

int Cell::shownFg() const
{
    // Bold goes with the foreground colour even where reverse shows it as background: bold red
    // reversed gives black on light red.
    return reverse ? pcOf(bg, false, false) : pcOf(fg, true, bold);
}

int Cell::shownBg() const
{
    return reverse ? pcOf(fg, true, bold) : pcOf(bg, false, false);
}

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes of 4, 6 and 6 bits: U+2550 gives E2 95 90.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// libvterm's callbacks, with the Screen as their user data.
struct ScreenCallbacks {
    static Screen &of(void *user) { return *static_cast<Screen *>(user); }

    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        Screen &s = of(user);
        if (prop == VTERM_PROP_CURSORVISIBLE)
            s.cursorVisible_ = value->boolean;
        else if (prop == VTERM_PROP_TITLE)
            s.titles_.push_back(std::string("title: ") + (value->string ? value->string : ""));
        else if (prop == VTERM_PROP_ICONNAME)
            s.titles_.push_back(std::string("icon name: ") + (value->string ? value->string : ""));
        // A zero return would make libvterm refuse the new property value.
        return 1;
    }
    static int pushLine(int, const VTermScreenCell *, void *user)
    {
        ++of(user).scrolledLines_;
        return 1;
    }
    static int osc(const char *command, size_t length, void *user)
    {
        of(user).unknownStrings_.push_back("OSC " + std::string(command, length));
        return 1;
    }
    static int dcs(const char *command, size_t length, void *user)
    {
        of(user).unknownStrings_.push_back("DCS " + std::string(command, length));
        return 1;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        Screen &s = of(user);
        if (s.send_)
            s.send_(bytes, length);
    }
};

Screen::Screen(int rows, int columns) : rows_(rows), columns_(columns)
{
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &ScreenCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer, not a copy, so the table is static. All Screens can share it
    // because each passes itself as user data.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &ScreenCallbacks::setTermProp;
        c.sb_pushline = &ScreenCallbacks::pushLine;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    static const VTermParserCallbacks fallbacks = [] {
        VTermParserCallbacks c{};
        c.osc = &ScreenCallbacks::osc;
        c.dcs = &ScreenCallbacks::dcs;
        return c;
    }();
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    // Comes after the callbacks are set, so that the properties the reset establishes are reported
    // to this Screen.
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen()
{
    // Frees the screen and state layers as well, so screen_ needs no release of its own.
    vterm_free(vt_);
}

void Screen::feed(const char *bytes, size_t length)
{
    // The parser keeps its state between calls, so an escape sequence or a UTF-8 character may be
    // split over two feeds.
    vterm_input_write(vt_, bytes, length);
}

void Screen::feedUncounted(const std::string &bytes)
{
    // Only the scroll count is put back; titles and unknown strings from these bytes stay
    // recorded.
    int saved = scrolledLines_;
    feed(bytes);
    scrolledLines_ = saved;
}

void Screen::resize(int rows, int columns)
{
    rows_ = rows;
    columns_ = columns;
    int saved = scrolledLines_;
    // Calls pushLine() for rows pushed off the top, hence the count saved before and restored
    // after.
    vterm_set_size(vt_, rows, columns);
    scrolledLines_ = saved;
}

void Screen::pressKey(int vtermKey, int vtermModifiers)
{
    vterm_keyboard_key(vt_, (VTermKey)vtermKey, (VTermModifier)vtermModifiers);
}

Cell Screen::cell(int row, int column) const
{
    Cell result;
    // libvterm would leave raw unfilled for a position outside, so the default blank cell is
    // returned instead.
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return result;
    VTermScreenCell raw;
    VTermPos pos = {row, column};
    vterm_screen_get_cell(screen_, pos, &raw);
    // 0: never written; -1: the right half of a wide character.
    result.ch = raw.chars[0] == 0 || raw.chars[0] == (uint32_t)-1 ? U' ' : raw.chars[0];
    result.fg = convertColor(screen_, raw.fg);
    result.bg = convertColor(screen_, raw.bg);
    result.bold = raw.attrs.bold;
    // libvterm holds an underline style here, not a flag; any style counts.
    result.underline = raw.attrs.underline != 0;
    result.blink = raw.attrs.blink;
    result.reverse = raw.attrs.reverse;
    result.italic = raw.attrs.italic;
    return result;
}

std::string Screen::text(int row, int column, int length) const
{
    std::string out;
    // Columns past the edge add blanks: from column 78 of 80, length 4 gives two cells and two
    // spaces. The result can have more bytes than length.
    for (int c = column; c < column + length; ++c)
        out += utf8(cell(row, c).ch);
    return out;
}

Position Screen::cursor() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row, pos.col};
}

std::vector<std::string> Screen::penAttributes() const
{
    VTermState *state = vterm_obtain_state(vt_);
    VTermValue value;
    std::vector<std::string> held;
    const std::pair<VTermAttr, const char *> flags[] = {
        {VTERM_ATTR_BOLD, "bold"}, {VTERM_ATTR_ITALIC, "italic"}, {VTERM_ATTR_BLINK, "blink"},
        {VTERM_ATTR_REVERSE, "reverse"}, {VTERM_ATTR_STRIKE, "strike"}};
    for (const auto &[attr, name] : flags) {
        vterm_state_get_penattr(state, attr, &value);
        if (value.boolean)
            held.push_back(name);
    }
    // Underline is a number in the pen, so it cannot join the boolean flags above.
    vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
    if (value.number != 0)
        held.push_back("underline");
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    // Tests whether a colour was set, not how it looks: after SGR 37 the pen counts as coloured,
    // though pcOf() gives light grey for both.
    if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color))
        held.push_back("a foreground colour");
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color))
        held.push_back("a background colour");
    return held;
}

}  // namespace vt
