// The renderer's output fed into libvterm: what the terminal then shows must be the
// screen model, cell by cell, in the mapped colours, with the rest of the window in
// the border colour and nothing ever scrolled or wrapped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include "pc/host/screenmodel.h"
#include "pc/posix/tty-glyphs.h"
#include "pc/posix/tty-render.h"
#include "pc/posix/tty-profile.h"
#include "vtscreen.h"

namespace {

// The ANSI colour number a colour stands for: the 16 as they are, the cube colours and
// 24-bit values by the nearest of the PC's palette.
int ansiOf(const vt::Color &color)
{
    if (color.kind == vt::Color::defaultColor)
        return -1;
    if (color.kind == vt::Color::indexed && color.index < 16)
        return color.index;
    long rgb[3] = {color.red, color.green, color.blue};
    if (color.kind == vt::Color::indexed)
        vt::xtermPaletteRgb(color.index, &rgb[0], &rgb[1], &rgb[2]);
    int best = 0;
    long bestDistance = -1;
    for (int pc = 0; pc < 16; ++pc) {
        const uint8_t *p = pcPaletteRgb((uint8_t)pc);
        long d = 0;
        for (int i = 0; i < 3; ++i)
            d += (rgb[i] - p[i]) * (rgb[i] - p[i]);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = pc;
        }
    }
    return ansiColor((uint8_t)best);
}

int fgOf(const vt::Cell &c)
{
    return ansiOf(c.fg);
}

int bgOf(const vt::Cell &c)
{
    return ansiOf(c.bg);
}

// The last SGR sequence of bytes.
std::string lastSgr(const std::string &bytes)
{
    std::regex sgr("\x1b\\[[0-9;]*m");
    std::string last;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sgr); it != std::sregex_iterator(); ++it)
        last = it->str();
    return last;
}

// What an empty cell shows: the colour of its background (its foreground in reverse).
int blankShown(int fg, int bg, bool reverse)
{
    return reverse ? (fg < 0 ? 100 : fg) : (bg < 0 ? 101 : bg);
}

struct Harness {
    Renderer renderer;
    RendererShadow shadow;
    uint8_t outputBuffer[outputCapacity];
    Output output;
    std::string bytes;
    vt::Screen terminal;
    ColorMode colors;
    TerminalProfile profile;

    static void sink(void *context, const uint8_t *data, size_t length)
    {
        static_cast<Harness *>(context)->bytes.append((const char *)data, length);
    }

    Harness(int rows, int columns, ColorMode colors_ = colorSixteen, bool utf8 = true)
        : terminal(rows, columns), colors(colors_)
    {
        modelReset();
        // The built-in profile of a terminal of today, with none of the traits.
        TerminalEnvironment env = {"xterm", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        profileBuild(&profile, env, nullptr);
        profile.colors = colors;
        profile.lineDrawing = profile.eraseUncoloured = profile.wrapsAtOnce = false;
        profile.cursorShape = false;
        rendererInit(&renderer, &shadow, &profile, utf8, rows, columns);
        outputInit(&output, outputBuffer, sink, this);
        rendererEnter(&renderer, &output);
        rendererBorderSet(&renderer);
    }

    // What the terminal can be relied on for beyond the colours.
    void setTraits(bool lineDrawing, bool eraseUncoloured, bool wrapsAtOnce, bool cursorShape)
    {
        profile.lineDrawing = lineDrawing;
        profile.eraseUncoloured = eraseUncoloured;
        profile.wrapsAtOnce = wrapsAtOnce;
        profile.cursorShape = cursorShape;
        rendererSetProfile(&renderer, &profile, renderer.utf8);
    }

    std::string update()
    {
        rendererUpdate(&renderer, &screenModel, &output);
        outputFlush(&output);
        std::string sent = bytes;
        terminal.feed(sent);
        bytes.clear();
        return sent;
    }

    void resize(int rows, int columns)
    {
        terminal.resize(rows, columns);
        rendererResize(&renderer, rows, columns);
    }

    // The terminal shows the model: returns the first difference, or "".
    std::string difference() const
    {
        int rows = terminal.rows(), columns = terminal.columns();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                vt::Cell cell = terminal.cell(r, c);
                uint32_t ch = cell.ch;
                std::string where = "(" + std::to_string(r) + "," + std::to_string(c) + ") ";
                if (r >= screenRows || c >= screenColumns) {
                    Pen border = penForBorder(screenModel.border, colors);
                    if (ch != ' ')
                        return where + "border cell not blank";
                    if (blankShown(fgOf(cell), bgOf(cell), cell.reverse) !=
                        blankShown(border.fg, border.bg, border.reverse))
                        return where + "border cell in colour " + std::to_string(bgOf(cell));
                    continue;
                }
                const ScreenCell &m = screenModel.cells[r][c];
                Pen pen = penForAttribute(m.attribute, colors);
                if (glyphIsBlank(m.character)) {
                    if (ch != ' ')
                        return where + "should be blank";
                    if (blankShown(fgOf(cell), bgOf(cell), cell.reverse) !=
                        blankShown(pen.fg, pen.bg, pen.reverse))
                        return where + "blank in the wrong colour " +
                               std::to_string(fgOf(cell)) + "/" + std::to_string(bgOf(cell)) +
                               " want " + std::to_string(pen.fg) + "/" + std::to_string(pen.bg);
                    continue;
                }
                if (ch != cp437CodePoint(m.character))
                    return where + "glyph U+" + std::to_string(ch) + " for byte " +
                           std::to_string(m.character);
                if (fgOf(cell) != pen.fg || bgOf(cell) != pen.bg ||
                    (bool)cell.bold != (bool)pen.bold ||
                    (bool)cell.reverse != (bool)pen.reverse)
                    return where + "pen fg " + std::to_string(fgOf(cell)) + " bg " +
                           std::to_string(bgOf(cell)) + ", want " + std::to_string(pen.fg) +
                           "/" + std::to_string(pen.bg);
            }
        if (terminal.scrolledLines() != 0)
            return "the terminal scrolled";
        if (screenModel.cursorRow < rows && screenModel.cursorColumn < columns &&
            screenModel.cursorRow < screenRows && screenModel.cursorColumn < screenColumns) {
            vt::Position pos = terminal.cursor();
            if (pos.row != screenModel.cursorRow || pos.column != screenModel.cursorColumn)
                return "cursor at (" + std::to_string(pos.row) + "," + std::to_string(pos.column) + ")";
        }
        return "";
    }
};

void writeAt(int row, int column, const char *text, uint8_t attribute)
{
    for (int i = 0; text[i] != 0; ++i) {
        modelSetCursor((uint8_t)row, (uint8_t)(column + i));
        modelWriteCharAttr((uint8_t)text[i], attribute, 1);
    }
    modelSetCursor((uint8_t)row, (uint8_t)(column + (int)strlen(text)));
}

// A screen like the menu's: a blue field, a frame, text in two attributes.
void drawSampleScreen()
{
    modelSetBorder(1);
    modelScrollUp(0, 0x1B, 0, 0, 24, 79);
    modelSetCursor(21, 0);
    modelWriteCharAttr(0xC9, 0x1B, 1);
    modelSetCursor(21, 1);
    modelWriteCharAttr(0xCD, 0x1B, 78);
    modelSetCursor(21, 79);
    modelWriteCharAttr(0xBB, 0x1B, 1);
    modelSetCursor(24, 0);
    modelWriteCharAttr(0xDB, 0x1E, 80);   // the whole last row, last cell included
    writeAt(22, 3, "bash", 0x31);
    writeAt(22, 9, "ls", 0x1B);
    writeAt(5, 20, "Vantor Series 7100", 0x1F);
}

TEST(Renderer, TheTerminalShowsTheModelAtEverySize)
{
    const int sizes[][2] = {{25, 80}, {24, 80}, {30, 100}, {15, 60}, {50, 132}, {1, 1}};
    for (auto &size : sizes) {
        Harness h(size[0], size[1]);
        drawSampleScreen();
        std::string sent = h.update();
        EXPECT_EQ(h.difference(), "") << size[0] << "x" << size[1] << " " << sent.substr(0, 40);
    }
}

TEST(Renderer, RandomChangesStayInStep)
{
    const int sizes[][2] = {{25, 80}, {24, 80}, {27, 83}, {12, 40}};
    for (auto &size : sizes) {
        Harness h(size[0], size[1]);
        std::mt19937 random(size[0] * 1000 + size[1]);
        auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
        for (int step = 0; step < 400; ++step) {
            switch (pick(10)) {
            case 0:
                modelScrollUp((uint8_t)pick(4), (uint8_t)pick(128), (uint8_t)pick(25),
                              (uint8_t)pick(80), (uint8_t)pick(26), (uint8_t)pick(81));
                break;
            case 1:
                modelSetBorder((uint8_t)pick(16));
                break;
            case 2:
                modelTeletype((uint8_t)(pick(3) == 0 ? '\n' : 'a' + pick(26)));
                break;
            default:
                modelSetCursor((uint8_t)pick(26), (uint8_t)pick(81));
                modelWriteCharAttr((uint8_t)pick(256), (uint8_t)pick(128),
                                   (uint16_t)(pick(4) == 0 ? pick(200) : 1));
                break;
            }
            if (pick(3) == 0) {
                h.update();
                ASSERT_EQ(h.difference(), "") << size[0] << "x" << size[1] << " step " << step;
            }
        }
    }
}

// For screen readers on the Linux console (markWords): a highlight moving along a row
// marks the word that the cursor comes to by its two blanks, sent as no-break spaces;
// rendererUnmark gives them back, right first, and an update that comes meanwhile gives
// back the rest. Whatever the order, the terminal shows the model again afterwards.
TEST(Renderer, AWordMarkedForScreenReadersIsGivenBack)
{
    const std::string mark = "\xc2\xa0";
    auto marks = [&](const std::string &sent) {
        size_t n = 0;
        for (size_t at = sent.find(mark); at != std::string::npos; at = sent.find(mark, at + 1))
            ++n;
        return n;
    };
    for (bool markWords : {true, false}) {
        SCOPED_TRACE(markWords ? "marked" : "not marked");
        Harness h(25, 80);
        h.renderer.markWords = markWords;
        drawSampleScreen();
        writeAt(22, 13, "df", 0x1B);
        modelSetCursor(22, 3);
        h.update();
        // The highlight from bash to ls, the cursor on its first letter.
        writeAt(22, 3, "bash", 0x1B);
        writeAt(22, 9, "ls", 0x31);
        modelSetCursor(22, 9);
        std::string sent = h.update();
        EXPECT_EQ(marks(sent), markWords ? 2u : 0u);
        if (markWords) {
            EXPECT_EQ(h.terminal.cell(22, 8).ch, 0xA0u);
            EXPECT_EQ(h.terminal.cell(22, 11).ch, 0xA0u);
            EXPECT_TRUE(rendererUnmark(&h.renderer, &screenModel, &h.output));
            h.update();
            EXPECT_EQ(h.terminal.cell(22, 11).ch, (uint32_t)' ');
            EXPECT_EQ(h.terminal.cell(22, 8).ch, 0xA0u);
            EXPECT_FALSE(rendererUnmark(&h.renderer, &screenModel, &h.output));
        }
        h.update();
        EXPECT_EQ(h.difference(), "");
        EXPECT_EQ(h.update(), "") << "nothing is left to send";
        // From ls to df and, before any is given back, back to ls: the next update gives
        // back what the first left.
        writeAt(22, 9, "ls", 0x1B);
        writeAt(22, 13, "df", 0x31);
        modelSetCursor(22, 13);
        h.update();
        writeAt(22, 13, "df", 0x1B);
        writeAt(22, 9, "ls", 0x31);
        modelSetCursor(22, 9);
        EXPECT_EQ(marks(h.update()), markWords ? 2u : 0u);
        while (rendererUnmark(&h.renderer, &screenModel, &h.output)) {
        }
        h.update();
        EXPECT_EQ(h.difference(), "");
        // A word that a frame touches is not marked: no blank to mark on that side.
        writeAt(22, 1, "xy", 0x31);
        modelSetCursor(22, 1);
        h.update();
        writeAt(22, 9, "ls", 0x1B);
        writeAt(22, 3, "bash", 0x31);
        modelSetCursor(22, 3);
        writeAt(22, 2, "|", 0x1B);
        modelSetCursor(22, 3);
        EXPECT_EQ(marks(h.update()), 0u);
    }
    // Random screens with the marks on: after the marks are given back (all of them, some
    // of them, or none before the next change) the terminal shows the model.
    Harness h(25, 80);
    h.renderer.markWords = true;
    std::mt19937 random(7100);
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    drawSampleScreen();
    h.update();
    int marked = 0;
    for (int step = 0; step < 400; ++step) {
        // Three rows, so that the cursor often moves along the row it was on.
        int row = 20 + pick(3), column = pick(78) + 1;
        modelSetCursor((uint8_t)row, (uint8_t)column);
        modelWriteCharAttr((uint8_t)(pick(2) == 0 ? ' ' : 'a' + pick(26)), (uint8_t)pick(128),
                           (uint16_t)(1 + pick(3)));
        modelSetCursor((uint8_t)row, (uint8_t)(pick(2) == 0 ? column : pick(80)));
        h.update();
        marked += h.renderer.marksShown > 0;
        for (int n = pick(3); n > 0 && rendererUnmark(&h.renderer, &screenModel, &h.output); --n) {
        }
        h.update();
        if (h.renderer.marksShown == 0) {
            ASSERT_EQ(h.difference(), "") << "step " << step;
        }
    }
    EXPECT_GT(marked, 20) << "the random screens hardly ever marked a word";
}

// The cursor parked (while a title is revealed): the cells are the model's, the cursor
// waits where it is told, and comes back to the model's once it is no longer parked.
TEST(Renderer, AParkedCursorWaitsWhereItIsTold)
{
    Harness h(25, 80);
    h.renderer.parkRow = 24;
    h.renderer.parkColumn = 79;
    drawSampleScreen();
    modelSetCursor(5, 20);
    h.update();
    EXPECT_EQ(h.terminal.cursor().row, 24);
    EXPECT_EQ(h.terminal.cursor().column, 79);
    h.renderer.parkRow = -1;
    h.update();
    EXPECT_EQ(h.difference(), "");
    // On a smaller terminal, at its last row.
    Harness small(24, 80);
    small.renderer.parkRow = 24;
    small.renderer.parkColumn = 79;
    drawSampleScreen();
    small.update();
    EXPECT_EQ(small.terminal.cursor().row, 23);
    EXPECT_EQ(small.terminal.cursor().column, 79);
}

// The shadow's pages given back while the program waits come back zeroed (or as anything
// else): made again from the model, the next updates send exactly what they would have
// sent with the shadow kept, and the terminal still shows the model.
TEST(Renderer, AShadowMadeAgainFromTheModelSendsWhatTheKeptOneSends)
{
    const int sizes[][2] = {{25, 80}, {24, 80}, {30, 100}, {12, 40}};
    for (auto &size : sizes) {
        for (uint8_t lost : {0x00, 0xAA}) {
            Harness kept(size[0], size[1]), rebuilt(size[0], size[1]);
            std::mt19937 random(size[0] * 7 + lost);
            auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
            drawSampleScreen();
            ScreenModel model = screenModel;   // one model, two terminals: each update takes its marks
            kept.update();
            screenModel = model;
            rebuilt.update();
            for (int step = 0; step < 60; ++step) {
                memset(&rebuilt.shadow, lost, sizeof rebuilt.shadow);
                rendererRebuildShadow(&rebuilt.renderer, &screenModel);
                // A move of the highlight, a word written, a blank run: what a key brings.
                int row = pick(25), column = pick(80);
                uint8_t attribute = (uint8_t)pick(128);
                uint8_t character = (uint8_t)(pick(4) == 0 ? ' ' : 'A' + pick(26));
                uint16_t count = (uint16_t)(1 + pick(pick(3) == 0 ? 60 : 3));
                modelSetCursor((uint8_t)row, (uint8_t)column);
                modelWriteCharAttr(character, attribute, count);
                ScreenModel changed = screenModel;
                std::string sentKept = kept.update();
                screenModel = changed;
                std::string sentRebuilt = rebuilt.update();
                ASSERT_EQ(sentRebuilt, sentKept) << size[0] << "x" << size[1] << " step " << step;
                ASSERT_EQ(rebuilt.difference(), "") << size[0] << "x" << size[1] << " step " << step;
            }
        }
    }
}

TEST(Renderer, AResizeRepaintsFromTheModel)
{
    Harness h(25, 80);
    drawSampleScreen();
    h.update();
    const int sizes[][2] = {{24, 80}, {40, 120}, {10, 30}, {25, 80}};
    for (auto &size : sizes) {
        h.resize(size[0], size[1]);
        // What the terminal showed before is gone or moved: mark it, the repaint must
        // not rely on it.
        // (pen and cursor saved and put back, as a terminal keeps them over a resize)
        h.terminal.feed("\x1b" "7\x1b[H\x1b[0m\x1b[2J\x1b[7mXXXXXXXX\x1b" "8");
        h.update();
        EXPECT_EQ(h.difference(), "") << size[0] << "x" << size[1];
    }
}

TEST(Renderer, ModesForColoursAndMonochrome)
{
    for (ColorMode mode : {colorBoldBright, colorNone}) {
        Harness h(26, 82, mode);
        drawSampleScreen();
        h.update();
        EXPECT_EQ(h.difference(), "") << mode;
    }
}

TEST(Renderer, TheNextCellNeedsNoCursorMoveAndTheSamePenNoSgr)
{
    Harness h(25, 80);
    writeAt(5, 10, "A", 0x07);
    h.update();
    writeAt(5, 11, "B", 0x07);
    EXPECT_EQ(h.update(), "B");
    writeAt(5, 12, "C", 0x0F);   // only the foreground changes
    EXPECT_EQ(h.update(), "\x1b[97mC");
    EXPECT_EQ(h.update(), "");   // nothing changed, nothing sent
    writeAt(5, 14, "D", 0x0F);   // one cell further: the blank between is sent again
    EXPECT_EQ(h.update(), " D");
    writeAt(5, 16, "F", 0x1F);
    EXPECT_EQ(h.update(), " \x1b[44mF");
    writeAt(5, 18, "G", 0x0F);   // a blank of another colour between: stepped over
    EXPECT_EQ(h.update(), "\x1b[C\x1b[40mG");
    writeAt(9, 0, "E", 0x1F);
    EXPECT_EQ(h.update(), "\x1b[10H\x1b[44mE");
    EXPECT_EQ(h.difference(), "");
}

TEST(Renderer, SgrOfThePcColours)
{
    struct { uint8_t attribute; ColorMode mode; Pen pen; } cases[] = {
        {0x07, colorSixteen, {7, 0, 0, 0}},
        {0x1E, colorSixteen, {11, 4, 0, 0}},      // yellow on blue
        {0x4A, colorSixteen, {10, 1, 0, 0}},      // light green on red
        {0x31, colorSixteen, {4, 6, 0, 0}},       // blue on cyan
        {0x1E, colorBoldBright, {3, 4, 1, 0}},
        {0x07, colorNone, {-1, -1, 0, 0}},
        {0x70, colorNone, {-1, -1, 0, 1}},
        {0x1B, colorNone, {-1, -1, 1, 0}},
    };
    for (auto &c : cases) {
        Pen p = penForAttribute(c.attribute, c.mode);
        EXPECT_EQ(p.fg, c.pen.fg) << std::hex << (int)c.attribute << " mode " << c.mode;
        EXPECT_EQ(p.bg, c.pen.bg) << std::hex << (int)c.attribute << " mode " << c.mode;
        EXPECT_EQ(p.bold, c.pen.bold) << std::hex << (int)c.attribute << " mode " << c.mode;
        EXPECT_EQ(p.reverse, c.pen.reverse) << std::hex << (int)c.attribute << " mode " << c.mode;
    }
    EXPECT_EQ(penForBorder(9, colorSixteen).bg, 12);   // light blue: SGR 104
}

TEST(Renderer, WithoutColourTheHighlightStillStandsOut)
{
    // The menu's two attributes swap the base colours; in monochrome exactly one of
    // them is in reverse video, whatever the colours.
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 8; ++bg) {
            if ((fg & 7) == bg)
                continue;
            Pen normal = penForAttribute((uint8_t)(bg * 16 + fg), colorNone);
            Pen highlight = penForAttribute((uint8_t)((fg & 7) * 16 + bg), colorNone);
            EXPECT_NE(normal.reverse, highlight.reverse) << fg << " on " << bg;
        }
}

// Every byte sent is text or part of a CSI sequence (or a carriage return).
void expectNoStrayControls(const std::string &bytes, bool utf8)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = (uint8_t)bytes[i];
        if (b == 0x1B) {
            ASSERT_LT(i + 1, bytes.size());
            ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
            i += 2;
            while (i < bytes.size() && (uint8_t)bytes[i] >= 0x20 && (uint8_t)bytes[i] < 0x40)
                ++i;
            ASSERT_LT(i, bytes.size());
            ASSERT_TRUE((uint8_t)bytes[i] >= 0x40 && (uint8_t)bytes[i] < 0x7F) << "at " << i;
            continue;
        }
        ASSERT_TRUE(b >= 0x20 || b == '\r') << "control byte " << (int)b << " at " << i;
        ASSERT_NE(b, 0x7F);
        if (!utf8) {
            ASSERT_LT(b, 0x80);
        }
        if (b == 0xC2 && i + 1 < bytes.size()) {   // C1 controls in UTF-8
            ASSERT_GE((uint8_t)bytes[i + 1], 0xA0) << "C1 control at " << i;
        }
    }
}

TEST(Renderer, NoByteOfTheScreenReachesTheTerminalAsAControl)
{
    for (bool utf8 : {true, false}) {
        Harness h(25, 80, colorSixteen, utf8);
        for (int i = 0; i < 2000; ++i) {
            screenModel.cells[i / 80][i % 80].character = (uint8_t)(i % 256);
            screenModel.cells[i / 80][i % 80].attribute = (uint8_t)((i / 7) % 128);
        }
        screenModel.dirtyRows = 0x1FFFFFF;
        std::string bytes = h.update();
        expectNoStrayControls(bytes, utf8);
        if (utf8) {
            EXPECT_EQ(h.difference(), "");
        }
    }
}

TEST(Renderer, ARepaintSendsEachCellOnce)
{
    Harness h(25, 80);
    for (int i = 0; i < 2000; ++i) {
        screenModel.cells[i / 80][i % 80].character = (uint8_t)('A' + i % 26);
        screenModel.cells[i / 80][i % 80].attribute = 0x07;
    }
    screenModel.dirtyRows = 0x1FFFFFF;
    std::string bytes = h.update();
    size_t letters = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] >= 'A' && bytes[i] <= 'Z' && (i == 0 || bytes[i - 1] != '\x1b') &&
            bytes[i] != 'H' && bytes[i] != 'J')
            ++letters;
    // The letters of the cells, give or take the final bytes of a few sequences.
    EXPECT_LE(letters, 2000u + 80);
    EXPECT_LT(bytes.size(), 2000u + 25 * 8 + 40);
    EXPECT_EQ(h.difference(), "");
}

TEST(Renderer, AClearedScreenIsOneErase)
{
    Harness h(30, 100);
    drawSampleScreen();
    h.update();
    modelSetBorder(1);
    modelScrollUp(0, 0x1B, 0, 0, 24, 79);
    // The pen had the blue background already; the cursor stays where it was.
    EXPECT_EQ(h.update(), "\x1b[39m\x1b[2J");
    EXPECT_EQ(h.difference(), "");
}

TEST(Renderer, TheBorderIsLeftAloneUntilTheProgramSetsIt)
{
    Harness h(27, 90);
    h.renderer.borderKnown = false;
    h.terminal.feed("\x1b[45m\x1b[2J\x1b[m");   // whoever ran the program left magenta
    modelScrollUp(0, 0x07, 0, 0, 24, 79);
    writeAt(3, 5, "notice", 0x07);
    std::string sent = h.update();
    EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(bgOf(h.terminal.cell(0, 85)), 5);
    EXPECT_EQ(bgOf(h.terminal.cell(26, 0)), 5);
    EXPECT_EQ(h.terminal.cell(3, 5).ch, U'n');
    EXPECT_EQ(bgOf(h.terminal.cell(10, 10)), 0);   // the screen's own blanks are sent
    modelSetBorder(2);
    rendererBorderSet(&h.renderer);
    h.update();
    EXPECT_EQ(h.difference(), "");
}

TEST(Renderer, LeavingHandsTheTerminalBack)
{
    Harness h(25, 80);
    drawSampleScreen();
    h.update();
    rendererLeave(&h.renderer, &h.output, 24, 0);
    outputFlush(&h.output);
    EXPECT_EQ(h.bytes, "\x1b[0m\x1b[?25h\x1b[25H");
    h.bytes.clear();
    rendererLeave(&h.renderer, &h.output, 25, 0);   // below the last row: scrolls up one
    outputFlush(&h.output);
    EXPECT_EQ(h.bytes, "\x1b[0m\x1b[?25h\x1b[25H\r\n");
    h.bytes.clear();
    // A terminal that takes the cursor's shape gets its own back; a blank model goes back
    // as the terminal's own cleared screen.
    h.setTraits(false, false, false, true);
    rendererEnter(&h.renderer, &h.output);
    outputFlush(&h.output);
    EXPECT_EQ(h.bytes, "\x1b[4 q");
    h.bytes.clear();
    rendererLeave(&h.renderer, &h.output, 0, 0, true);
    outputFlush(&h.output);
    EXPECT_EQ(h.bytes, "\x1b[0m\x1b[0 q\x1b[?25h\x1b[2J\x1b[H");
    h.terminal.feed(h.bytes);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(h.terminal.cell(r, c).ch, U' ');
            ASSERT_EQ(h.terminal.cell(r, c).bg.kind, vt::Color::defaultColor);
        }
    EXPECT_TRUE(h.terminal.penAttributes().empty());
}

// The end position below the terminal's last row (the shell's prompt after a screen
// whose last row holds something): one line scrolled in, the shown rows kept above the
// cursor, on a terminal of the screen's size and on smaller ones, where the screen's
// rows beyond the terminal's last were never on it.
TEST(Renderer, AnEndBelowTheLastRowScrollsOneRowIn)
{
    struct { int terminalRows, endRow; int scrolled; } cases[] = {
        {25, 25, 1}, {24, 25, 1}, {24, 24, 1}, {20, 25, 1}, {10, 25, 1},
        {25, 24, 0}, {30, 25, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.terminalRows << " rows, end at row " << c.endRow);
        Harness h(c.terminalRows, 80);
        drawSampleScreen();
        h.update();
        h.terminal.feed(h.bytes);
        h.bytes.clear();
        int lastShown = (c.terminalRows < screenRows ? c.terminalRows : screenRows) - 1;
        std::string lastRow = h.terminal.text(lastShown, 0, 80);
        rendererLeave(&h.renderer, &h.output, c.endRow, 0);
        outputFlush(&h.output);
        h.terminal.feed(h.bytes);
        EXPECT_EQ(h.terminal.scrolledLines(), c.scrolled);
        int cursorRow = c.endRow < c.terminalRows ? c.endRow : c.terminalRows - 1;
        EXPECT_EQ(h.terminal.cursor().row, cursorRow);
        EXPECT_EQ(h.terminal.cursor().column, 0);
        // What the terminal showed last is right above the prompt, or where it was.
        EXPECT_EQ(h.terminal.text(lastShown - c.scrolled, 0, 80), lastRow);
    }
}

// From the environment to the SGR that the menu's two attributes go out in: the normal
// one (light cyan on blue) and the highlight (blue on cyan), and the colours the
// terminal then holds: the 16 ANSI numbers, the nearest cube colours, the PC's palette.
TEST(Renderer, TheColourFormFollowsTheTerminal)
{
    struct Case {
        const char *colorTerm, *term, *sty, *tmux, *menuColors;
        ColorMode mode;
        const char *normal, *highlight;
    } cases[] = {
        {nullptr, "xterm", nullptr, nullptr, nullptr, colorSixteen, "\x1b[0;96;44m", "\x1b[0;34;46m"},
        {nullptr, "screen", "1.pts-0", nullptr, nullptr, colorSixteen, "\x1b[0;96;44m", "\x1b[0;34;46m"},
        {nullptr, "xterm-256color", nullptr, nullptr, nullptr, colorCube,
         "\x1b[0;38;5;87;48;5;19m", "\x1b[0;38;5;19;48;5;37m"},
        {nullptr, "screen-256color", nullptr, nullptr, nullptr, colorCube,
         "\x1b[0;38;5;87;48;5;19m", "\x1b[0;38;5;19;48;5;37m"},
        {nullptr, "xterm-kitty", nullptr, nullptr, nullptr, colorCube,
         "\x1b[0;38;5;87;48;5;19m", "\x1b[0;38;5;19;48;5;37m"},
        {"truecolor", "xterm-256color", nullptr, nullptr, nullptr, colorDirect,
         "\x1b[0;38;2;85;255;255;48;2;0;0;170m", "\x1b[0;38;2;0;0;170;48;2;0;170;170m"},
        {"24bit", "screen", nullptr, "/tmp/tmux-0/default,1,0", nullptr, colorDirect,
         "\x1b[0;38;2;85;255;255;48;2;0;0;170m", "\x1b[0;38;2;0;0;170;48;2;0;170;170m"},
        // GNU screen drops 24-bit colour.
        {"truecolor", "screen-256color", "1.pts-0", nullptr, nullptr, colorCube,
         "\x1b[0;38;5;87;48;5;19m", "\x1b[0;38;5;19;48;5;37m"},
        // The user's own theme, asked for.
        {"truecolor", "xterm-256color", nullptr, nullptr, "16", colorSixteen,
         "\x1b[0;96;44m", "\x1b[0;34;46m"},
        {nullptr, "linux", nullptr, nullptr, nullptr, colorBoldBright, "\x1b[0;1;36;44m",
         "\x1b[0;34;46m"},
    };
    for (auto &c : cases) {
        TerminalEnvironment env = {c.term, c.colorTerm, nullptr, c.menuColors, c.sty, c.tmux, nullptr};
        std::string what = std::string(c.term) + " COLORTERM=" + (c.colorTerm ? c.colorTerm : "");
        TerminalProfile profile;
        profileBuild(&profile, env, nullptr);   // the built-in knowledge, no entry
        ColorMode mode = profile.colors;
        ASSERT_EQ(mode, c.mode) << what;
        Harness h(25, 80, mode);
        h.update();
        writeAt(3, 3, "A", 0x1B);
        h.renderer.penKnown = false;   // from scratch, as after a command
        EXPECT_EQ(lastSgr(h.update()), c.normal) << what;
        writeAt(3, 5, "B", 0x31);
        h.renderer.penKnown = false;
        EXPECT_EQ(lastSgr(h.update()), c.highlight) << what;
        EXPECT_EQ(h.difference(), "") << what;
        vt::Cell cell = h.terminal.cell(3, 3);
        const uint8_t *cyan = pcPaletteRgb(11), *blue = pcPaletteRgb(1);
        if (mode == colorDirect) {
            EXPECT_EQ(cell.fg.kind, vt::Color::rgb);
            EXPECT_EQ((int)cell.fg.red, cyan[0]);
            EXPECT_EQ((int)cell.fg.green, cyan[1]);
            EXPECT_EQ((int)cell.fg.blue, cyan[2]);
            EXPECT_EQ((int)cell.bg.blue, blue[2]);
        }
        if (mode == colorCube) {
            // The cube's values lie within 10 of the palette's on each axis.
            EXPECT_EQ(cell.fg.kind, vt::Color::indexed);
            long have[3];
            vt::xtermPaletteRgb(cell.fg.index, &have[0], &have[1], &have[2]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_LE(std::abs(have[i] - cyan[i]), 10) << what << " axis " << i;
            }
        }
        EXPECT_EQ(cell.shownFg(), 11) << what;
        EXPECT_EQ(cell.shownBg(), 1) << what;
    }
}

// Every PC colour in the cube or the 24-bit form shows as itself: the nearest of the
// palette's sixteen to what the terminal holds is the colour sent.
TEST(Renderer, ThePalettesColoursShowAsThemselves)
{
    for (ColorMode mode : {colorCube, colorDirect})
        for (int fg = 0; fg < 16; ++fg)
            for (int bg = 0; bg < 8; ++bg) {
                Harness h(25, 80, mode);
                writeAt(0, 0, "X", (uint8_t)(bg * 16 + fg));
                h.update();
                EXPECT_EQ(h.terminal.cell(0, 0).shownFg(), fg) << mode << " " << fg << "/" << bg;
                EXPECT_EQ(h.terminal.cell(0, 0).shownBg(), bg) << mode << " " << fg << "/" << bg;
            }
}

// Where erase leaves the default background (GNU screen), nothing is erased: every cell
// of the window is written, blanks in their colour. The emulator here starts with the
// default background everywhere, so a blank skipped in the belief that an erase coloured
// it would show.
TEST(Renderer, WithoutBackgroundEraseEveryBlankIsWritten)
{
    const int sizes[][2] = {{25, 80}, {24, 80}, {30, 100}};
    for (auto &size : sizes)
        for (bool wrapsAtOnce : {false, true}) {
            Harness h(size[0], size[1]);
            h.setTraits(false, true, wrapsAtOnce, false);
            std::mt19937 random(size[0]);
            auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
            drawSampleScreen();
            std::string all = h.update();
            ASSERT_EQ(h.difference(), "") << size[0] << "x" << size[1];
            for (int step = 0; step < 100; ++step) {
                if (pick(10) == 0) {
                    modelSetBorder((uint8_t)pick(8));
                    modelScrollUp(0, (uint8_t)pick(128), 0, 0, 24, 79);
                }
                modelSetCursor((uint8_t)pick(25), (uint8_t)pick(80));
                modelWriteCharAttr((uint8_t)(pick(3) == 0 ? 'a' + pick(26) : ' '),
                                   (uint8_t)pick(128), (uint16_t)(1 + pick(40)));
                all += h.update();
                ASSERT_EQ(h.difference(), "") << size[0] << "x" << size[1] << " step " << step;
            }
            for (const char *erase : {"J", "K", "X"}) {
                std::regex sequence("\x1b\\[[0-9;]*" + std::string(erase));
                EXPECT_FALSE(std::regex_search(all, sequence)) << erase;
            }
        }
}

// Autowrap stays as the terminal had it (on here): the bottom-right cell is written on
// terminals with a deferred wrap (libvterm has it: nothing scrolls), and pushed into
// place by an inserted blank where the terminal wraps at once (the cell right all the
// same, no write to the last column at all).
TEST(Renderer, TheBottomRightCellWithAutowrapOn)
{
    for (bool wrapsAtOnce : {false, true}) {
        Harness h(25, 80);
        h.setTraits(false, false, wrapsAtOnce, false);
        h.terminal.feed("\x1b[?7h");
        drawSampleScreen();   // its last row is full, the last cell included
        std::string sent = h.update();
        EXPECT_EQ(h.difference(), "") << wrapsAtOnce;
        EXPECT_EQ(sent.find("\x1b[?7"), std::string::npos) << "autowrap touched";
        EXPECT_EQ(sent.find("\x1b[D\x1b[@") != std::string::npos, wrapsAtOnce);
        EXPECT_EQ(h.terminal.scrolledLines(), 0);
    }
}

// Without UTF-8 the frames go through the line-drawing set, G0 back in ASCII after
// every update.
TEST(Renderer, FramesThroughTheLineDrawingSet)
{
    Harness h(25, 80, colorSixteen, false);
    h.setTraits(true, false, false, false);
    drawSampleScreen();
    std::string sent = h.update();
    EXPECT_EQ(h.terminal.cell(21, 0).ch, U'\u250C');
    EXPECT_EQ(h.terminal.cell(21, 1).ch, U'\u2500');
    EXPECT_EQ(h.terminal.cell(21, 79).ch, U'\u2510');
    EXPECT_EQ(h.terminal.cell(24, 5).ch, U'\u2592');   // the full block as the checkerboard
    EXPECT_EQ(h.terminal.cell(22, 3).ch, U'b');
    EXPECT_EQ(sent.substr(sent.rfind("\x1b(")), "\x1b(B" + sent.substr(sent.rfind("\x1b(") + 3));
    for (char byte : sent)
        ASSERT_LT((unsigned char)byte, 0x80);
    // The next update starts in ASCII: a letter is a letter.
    writeAt(22, 20, "q", 0x1B);
    h.update();
    EXPECT_EQ(h.terminal.cell(22, 20).ch, U'q');
}

} // namespace
