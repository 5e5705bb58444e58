/*
 * Checks how code page 437 bytes become what a terminal shows, in three output forms: UTF-8, plain
 * ASCII and the line-drawing set. The first two go through one helper that turns the converter's
 * bytes into a string, while the third is asked for directly. Samples pin down known glyphs, and
 * loops over the byte range check uniqueness, printability and the way back from code point to
 * byte.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/host/charset.h"
#include "pc/posix/tty-glyphs.h"

namespace {

std::string glyph(uint8_t c, bool utf8)
{
    // Three bytes hold any code point up to U+FFFF in UTF-8; the returned count, not a terminator,
    // sets the string's length.
    uint8_t bytes[3];
    int n = glyphBytes(c, utf8, bytes);
    return std::string((const char *)bytes, n);
}

TEST(Glyphs, TheCodePageGlyphsOfSampleBytes)
{
    struct { uint8_t byte; const char *glyph; } samples[] = {
        {0x01, "☺"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x0A, "◙"}, {0x0D, "♪"},
        {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"}, {'A', "A"}, {0x7F, "⌂"}, {0x80, "Ç"},
        {0x9B, "¢"}, {0xB0, "░"}, {0xB3, "│"}, {0xBA, "║"}, {0xBB, "╗"}, {0xC4, "─"},
        {0xC9, "╔"}, {0xCD, "═"}, {0xDA, "┌"}, {0xDB, "█"}, {0xE0, "α"}, {0xE1, "ß"},
        {0xF0, "≡"}, {0xFB, "√"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (auto &s : samples)
        EXPECT_EQ(glyph(s.byte, true), s.glyph) << "byte " << (int)s.byte;
}

TEST(Glyphs, EveryByteHasItsOwnPrintableGlyph)
{
    std::set<uint32_t> seen;
    for (int c = 0; c < 256; ++c) {
        uint32_t point = cp437CodePoint((uint8_t)c);
        // Control codes would act on the terminal instead of showing; 0xFF, as U+00A0, lies just
        // past the excluded range.
        EXPECT_FALSE(point < 0x20 || (point >= 0x7F && point < 0xA0)) << "byte " << c;
        // The glyph is that character and nothing more, as the shared decoder reads it.
        std::string g = glyph((uint8_t)c, true);
        uint32_t decoded = 0;
        EXPECT_EQ(utf8Decode((const uint8_t *)g.data(), g.size(), &decoded), (int)g.size());
        EXPECT_EQ(decoded, point) << "byte " << c;
        // Byte 0 shows as a space, just as 0x20 does, so counting it would report a false
        // duplicate.
        if (c != 0) {
            EXPECT_TRUE(seen.insert(point).second) << "byte " << c << " shares a glyph";
        }
    }
    EXPECT_EQ(cp437CodePoint(0), (uint32_t)' ');
}

TEST(Glyphs, AsciiStandInsAreSingleBytesAndNeverControls)
{
    for (int c = 0; c < 256; ++c) {
        std::string g = glyph((uint8_t)c, false);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_GE((uint8_t)g[0], 0x20) << "byte " << c;
        EXPECT_LT((uint8_t)g[0], 0x7F) << "byte " << c;
    }
    EXPECT_EQ(glyph(0xC9, false), "+");
    EXPECT_EQ(glyph(0xCD, false), "=");
    EXPECT_EQ(glyph(0xBA, false), "|");
    EXPECT_EQ(glyph(0xC4, false), "-");
    EXPECT_EQ(glyph(0xDB, false), "#");
    EXPECT_EQ(glyph(0x82, false), "?");
    EXPECT_EQ(glyph('q', false), "q");
}

TEST(Glyphs, CodePointsBackToBytes)
{
    // Starts at 1 because the space's code point can lead back to only one of bytes 0 and 0x20.
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(cp437FromCodePoint(cp437CodePoint((uint8_t)c)), c);
    EXPECT_EQ(cp437FromCodePoint(0x4E00), -1);
}

} // namespace

// Without UTF-8 the frames go through the terminal's line-drawing set: every part of
// both frame styles as the single line's part, the blocks as the checkerboard.
TEST(Glyphs, FramesAndBlocksInTheLineDrawingSet)
{
    struct { const char *parts; uint8_t line; } cases[] = {
        {"\xC4\xCD", 'q'}, {"\xB3\xBA", 'x'}, {"\xDA\xC9\xD5\xD6", 'l'}, {"\xBF\xBB\xB8\xB7", 'k'},
        {"\xC0\xC8\xD4\xD3", 'm'}, {"\xD9\xBC\xBE\xBD", 'j'}, {"\xC3\xCC\xC6\xC7", 't'},
        {"\xB4\xB9\xB5\xB6", 'u'}, {"\xC2\xCB\xD1\xD2", 'w'}, {"\xC1\xCA\xCF\xD0", 'v'},
        {"\xC5\xCE\xD8\xD7", 'n'}, {"\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF", 'a'},
    };
    int covered = 0;
    // The casts matter where char is signed: 0xC4 would otherwise be negative.
    for (auto &c : cases)
        for (const char *p = c.parts; *p != 0; ++p, ++covered)
            EXPECT_EQ(glyphLineDrawing((uint8_t)*p), c.line) << std::hex << (int)(uint8_t)*p;
    EXPECT_EQ(covered, 0xDF - 0xB0 + 1);   // every byte from 0xB0 to 0xDF has its part
    // Zero means the byte has no line-drawing part.
    EXPECT_EQ(glyphLineDrawing('A'), 0);
    EXPECT_EQ(glyphLineDrawing(0xE0), 0);
}
