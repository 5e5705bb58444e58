#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/posix/tty-input.h"
#include "pc/posix/tty-keys.h"

namespace {

struct Decoded {
    KeyStatus status;
    uint16_t key;
    size_t consumed;
    MouseReport mouse;   // of keyMouse
};

// Feeds input to the layer's key input as the terminal would: a byte whenever it asks for
// one, and the end of its wait once the input is used up. Stops where it would wait for
// ever (nothing held).
std::vector<Decoded> decodeAll(const std::string &input, std::vector<int> *waits = nullptr)
{
    std::vector<Decoded> out;
    inputInit(true, defaultEscapeWaitMs);
    size_t next = 0;
    for (;;) {
        InputStep step = inputNext();
        if (step.want == inputRead) {
            if (waits)
                waits->push_back(step.waitMs);
            if (next < input.size())
                inputGive((uint8_t)input[next++]);
            else if (step.waitMs >= 0)
                inputWaitIsOver();
            else
                break;
            continue;
        }
        EXPECT_GE(step.consumed, 1);
        KeyStatus status = step.want == inputKey     ? keyComplete
                           : step.want == inputMouse ? keyMouse
                                                     : keyDiscarded;
        out.push_back({status, step.key, step.consumed, step.mouse});
    }
    return out;
}

std::vector<uint16_t> keysOf(const std::string &input)
{
    std::vector<uint16_t> keys;
    for (auto &d : decodeAll(input))
        if (d.status == keyComplete)
            keys.push_back(d.key);
    return keys;
}

struct Case {
    const char *bytes;
    uint16_t key;
    const char *what;
};

// The forms each terminal family sends, normal and application cursor mode.
const Case sequences[] = {
    {"\x1b[A", 0x4800, "up, CSI"},           {"\x1bOA", 0x4800, "up, SS3"},
    {"\x1b[B", 0x5000, "down, CSI"},         {"\x1bOB", 0x5000, "down, SS3"},
    {"\x1b[C", 0x4D00, "right, CSI"},        {"\x1bOC", 0x4D00, "right, SS3"},
    {"\x1b[D", 0x4B00, "left, CSI"},         {"\x1bOD", 0x4B00, "left, SS3"},
    {"\x1b[H", 0x4700, "home, xterm"},       {"\x1bOH", 0x4700, "home, xterm app"},
    {"\x1b[1~", 0x4700, "home, VT/tmux/screen/console"},
    {"\x1b[7~", 0x4700, "home, rxvt"},
    {"\x1b[F", 0x4F00, "end, xterm"},        {"\x1bOF", 0x4F00, "end, xterm app"},
    {"\x1b[4~", 0x4F00, "end, VT/tmux/screen/console"},
    {"\x1b[8~", 0x4F00, "end, rxvt"},
    {"\x1b[Z", 0x0F00, "shift-tab"},
    {"\x1b[2~", 0x5200, "insert"},           {"\x1b[3~", 0x5300, "delete"},
    {"\x1b[5~", 0x4900, "page up"},          {"\x1b[6~", 0x5100, "page down"},
    {"\x1bOP", 0x3B00, "F1 xterm"},          {"\x1bOS", 0x3E00, "F4 xterm"},
    {"\x1b[11~", 0x3B00, "F1 rxvt"},         {"\x1b[15~", 0x3F00, "F5"},
    {"\x1b[17~", 0x4000, "F6"},              {"\x1b[21~", 0x4400, "F10"},
    {"\x1b[23~", 0x8500, "F11"},             {"\x1b[24~", 0x8600, "F12"},
    {"\x1b[[A", 0x3B00, "F1 console"},       {"\x1b[[E", 0x3F00, "F5 console"},
    {"\x1b[1;5D", 0x7300, "ctrl-left"},      {"\x1b[1;5C", 0x7400, "ctrl-right"},
    {"\x1b[1;5H", 0x7700, "ctrl-home"},      {"\x1b[1;5F", 0x7500, "ctrl-end"},
    {"\x1b[1;3A", 0x9800, "alt-up"},         {"\x1b[1;2A", 0x4800, "shift-up"},
    {"\x1b[1;7B", 0xA000, "ctrl-alt-down: Alt first"},
    {"\x1b[5;5~", 0x8400, "ctrl-page-up"},   {"\x1b[1;2P", 0x5400, "shift-F1"},
    {"\x1b[15;5~", 0x6200, "ctrl-F5"},
    {"\x1bOa", 0x8D00, "ctrl-up rxvt"},      {"\x1bOd", 0x7300, "ctrl-left rxvt"},
    {"\x1b[a", 0x4800, "shift-up rxvt"},     {"\x1b[7^", 0x7700, "ctrl-home rxvt"},
    {"\x1b[8$", 0x4F00, "shift-end rxvt"},
    {"\x1b\x1b[A", 0x9800, "alt-up as ESC prefix"},
    {"\x1bOp", 0x5230, "keypad 0"},          {"\x1bOt", 0x4B34, "keypad 4"},
    {"\x1bOM", 0x1C0D, "keypad enter"},      {"\x1bOk", 0x4E2B, "keypad +"},
    {"\x1b[97;5u", 0x1E01, "ctrl-a, CSI u"}, {"\x1b[27;3;120~", 0x2D00, "alt-x, modifyOtherKeys"},
};

TEST(Keys, SequencesOfTheTerminalFamilies)
{
    for (const Case &c : sequences) {
        std::string bytes = c.bytes;
        auto keys = keysOf(bytes);
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0], c.key) << c.what << ": 0x" << std::hex << keys[0];
        // Each proper prefix waits for more; the whole takes exactly its own bytes.
        for (size_t n = 1; n < bytes.size(); ++n)
            EXPECT_EQ(decodeKey((const uint8_t *)bytes.data(), n, false, true).status,
                      keyIncomplete) << c.what << " prefix " << n;
        std::string followed = bytes + "x";
        KeyResult r = decodeKey((const uint8_t *)followed.data(), followed.size(), false, true);
        EXPECT_EQ(r.status, keyComplete) << c.what;
        EXPECT_EQ(r.consumed, bytes.size()) << c.what;
    }
}

TEST(Keys, SingleBytes)
{
    const Case singles[] = {
        {"\r", 0x1C0D, "enter"},   {"\t", 0x0F09, "tab"},    {" ", 0x3920, "space"},
        {"\x7f", 0x0E08, "backspace (DEL)"},                 {"\x08", 0x0E08, "backspace (^H)"},
        {"a", 0x1E61, "a"},        {"A", 0x1E41, "A"},       {"z", 0x2C7A, "z"},
        {"1", 0x0231, "1"},        {"0", 0x0B30, "0"},       {"!", 0x0221, "!"},
        {"/", 0x352F, "/"},        {"~", 0x297E, "~"},       {"\x03", 0x2E03, "ctrl-c"},
        {"\x01", 0x1E01, "ctrl-a"}, {"\x1a", 0x2C1A, "ctrl-z"}, {"\x0a", 0x240A, "ctrl-j"},
    };
    for (const Case &c : singles) {
        auto keys = keysOf(c.bytes);
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0], c.key) << c.what;
    }
    EXPECT_EQ(keysOf(std::string(1, '\0')), std::vector<uint16_t>{0x0300});
}

TEST(Keys, AltWithACharacterAndTheLoneEscape)
{
    EXPECT_EQ(keysOf("\x1b"), std::vector<uint16_t>{0x011B});
    EXPECT_EQ(keysOf("\x1b" "a"), std::vector<uint16_t>{0x1E00});
    EXPECT_EQ(keysOf("\x1b" "X"), std::vector<uint16_t>{0x2D00});
    EXPECT_EQ(keysOf("\x1b" "1"), std::vector<uint16_t>{0x7800});
    EXPECT_EQ(keysOf("\x1b" "0"), std::vector<uint16_t>{0x8100});
    EXPECT_EQ(keysOf("\x1b\x7f"), std::vector<uint16_t>{0x0E00});
    // "ESC [" and "ESC O" with nothing behind them are Alt-[ and Alt-O.
    EXPECT_EQ(keysOf("\x1b["), std::vector<uint16_t>{0x1A00});
    EXPECT_EQ(keysOf("\x1bO"), std::vector<uint16_t>{0x1800});
    // Two presses of Esc are two keys, not Alt-Esc.
    EXPECT_EQ(keysOf("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
    // A lone ESC waits for its short wait, a started sequence for the long one.
    uint8_t esc[] = {0x1B, '[', '1'};
    EXPECT_EQ(decodeKey(esc, 1, false, true).patience, patienceEscape);
    EXPECT_EQ(decodeKey(esc, 2, false, true).patience, patienceEscape);
    EXPECT_EQ(decodeKey(esc, 3, false, true).patience, patienceSequence);
}

// The waits the input asks for: for ever with nothing held, the short Esc wait after a
// lone ESC (or ESC and an introducer), the long one inside a sequence, and the long one
// while the rest of an overlong sequence is dropped.
TEST(Keys, TheWaitsBetweenBytes)
{
    std::vector<int> waits;
    decodeAll("\x1b", &waits);
    EXPECT_EQ(waits, (std::vector<int>{-1, defaultEscapeWaitMs, -1}));
    waits.clear();
    decodeAll("\x1b[1;5", &waits);
    EXPECT_EQ(waits, (std::vector<int>{-1, defaultEscapeWaitMs, defaultEscapeWaitMs,
                                       sequenceWaitMs, sequenceWaitMs, sequenceWaitMs, -1}));
    waits.clear();
    std::string runaway = "\x1b[" + std::string(40, '1');
    auto all = decodeAll(runaway, &waits);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].status, keyDiscarded);
    EXPECT_EQ(waits.back(), -1);
    EXPECT_EQ(waits[waits.size() - 2], sequenceWaitMs);   // the rest is waited for, then given up

    // ESCDELAY is held to 1..2000 ms.
    const int settings[][2] = {{0, 1}, {1, 1}, {40, 40}, {2000, 2000}, {99999, 2000}};
    for (const auto &s : settings) {
        inputInit(true, s[0]);
        inputGive(0x1B);
        EXPECT_EQ(inputNext().waitMs, s[1]) << "ESCDELAY=" << s[0];
    }
}

// A key's bytes that come in two reads, and type-ahead of several keys at once, give the
// same keys as bytes one by one: only what the decoder needs is taken each time.
TEST(Keys, BytesHeldForTheNextKey)
{
    inputInit(true, defaultEscapeWaitMs);
    for (char c : std::string("\x1b[Ax\x1b"))
        inputGive((uint8_t)c);
    InputStep step = inputNext();
    EXPECT_EQ(step.want, inputKey);
    EXPECT_EQ(step.key, 0x4800);
    step = inputNext();
    EXPECT_EQ(step.want, inputKey);
    EXPECT_EQ(step.key, 0x2D78);
    step = inputNext();
    ASSERT_EQ(step.want, inputRead);   // a lone ESC: is more coming?
    EXPECT_EQ(step.waitMs, defaultEscapeWaitMs);
    inputGive('O');
    inputGive('B');
    step = inputNext();
    EXPECT_EQ(step.want, inputKey);
    EXPECT_EQ(step.key, 0x5000);
}

TEST(Keys, UnknownSequencesAreTakenWholeAndGiveNothing)
{
    const char *unknown[] = {
        "\x1b[99~", "\x1b[200~", "\x1b[?1;2c", "\x1b[I", "\x1b[O",
        "\x1b[12;40R", "\x1bOX", "\x1b[[Z", "\x1b[1;2;3;4;5;6;7q", "\x1b[2 q",
    };
    for (const char *u : unknown) {
        auto all = decodeAll(u);
        ASSERT_EQ(all.size(), 1u) << u + 1;
        EXPECT_EQ(all[0].status, keyDiscarded) << u + 1;
        EXPECT_EQ(all[0].consumed, strlen(u)) << u + 1;
    }
    // A sequence cut short by the end of the wait is dropped whole, never as letters.
    EXPECT_TRUE(keysOf("\x1b[1;5").empty());
    // Keys around an unknown sequence are kept.
    EXPECT_EQ(keysOf("a\x1b[99~b"), (std::vector<uint16_t>{0x1E61, 0x3062}));
    // A control byte inside a sequence ends it; the byte is a key of its own.
    EXPECT_EQ(keysOf("\x1b[1\r"), std::vector<uint16_t>{0x1C0D});
    // A runaway sequence is cut off and the input goes on.
    std::string runaway = "\x1b[" + std::string(100, '1') + "~q";
    EXPECT_EQ(keysOf(runaway), std::vector<uint16_t>{0x1071});
    // Longer than the bytes held, in parameters or in intermediates: none of it is a key.
    EXPECT_EQ(keysOf("\x1b[" + std::string(60, ';') + "mq"), std::vector<uint16_t>{0x1071});
    EXPECT_EQ(keysOf("\x1b[" + std::string(50, ' ') + "mq"), std::vector<uint16_t>{0x1071});
}

// Mouse reports: whole and well formed they are reports, split they wait for the rest,
// anything else goes whole; none of them is ever a key.
TEST(Keys, MouseReports)
{
    struct Report { const char *bytes; uint16_t code, row, column; bool press; };
    const Report reports[] = {
        {"\x1b[<0;1;1M", 0, 0, 0, true},
        {"\x1b[<0;80;25m", 0, 24, 79, false},
        {"\x1b[<2;12;23M", 2, 22, 11, true},
        {"\x1b[<65;300;200M", 65, 199, 299, true},   // past the screen: the layer clamps
        {"\x1b[<4;5;6M", 4, 5, 4, true},             // with Shift
        {"\x1b[M #$", 0, 3, 2, true},                // the older form
        {"\x1b[M##$", 3, 3, 2, false},
    };
    for (const Report &r : reports) {
        KeyResult k = decodeKey((const uint8_t *)r.bytes, strlen(r.bytes), false, true);
        EXPECT_EQ(k.status, keyMouse) << r.bytes + 1;
        EXPECT_EQ(k.consumed, strlen(r.bytes)) << r.bytes + 1;
        EXPECT_EQ(k.mouse.code, r.code) << r.bytes + 1;
        EXPECT_EQ(k.mouse.row, r.row) << r.bytes + 1;
        EXPECT_EQ(k.mouse.column, r.column) << r.bytes + 1;
        EXPECT_EQ(k.mouse.press, r.press) << r.bytes + 1;
        // Cut anywhere, it waits for the rest, with a sequence's patience.
        for (size_t n = 2; n < strlen(r.bytes); ++n) {
            KeyResult part = decodeKey((const uint8_t *)r.bytes, n, false, true);
            EXPECT_EQ(part.status, keyIncomplete) << r.bytes + 1 << " cut at " << n;
        }
    }
    const char *malformed[] = {"\x1b[<0;;5M", "\x1b[<0;5M", "\x1b[<0;5;0M", "\x1b[<;5;5M",
                               "\x1b[<0;5;5;5M", "\x1b[<0;5;5X", "\x1b[<99999;5;5M",
                               "\x1b[?0;5;5M", "\x1b[M\x10##"};
    for (const char *m : malformed) {
        auto all = decodeAll(m);
        ASSERT_EQ(all.size(), 1u) << m + 1;
        EXPECT_EQ(all[0].status, keyDiscarded) << m + 1;
        EXPECT_EQ(all[0].consumed, strlen(m)) << m + 1;
    }
    // Between keys, split or cut short by a pause: the keys alone come through.
    EXPECT_EQ(keysOf("a\x1b[<0;10;5Mb\x1b[<0;10;5mc"),
              (std::vector<uint16_t>{0x1E61, 0x3062, 0x2E63}));
    EXPECT_TRUE(keysOf("\x1b[<0;10;").empty());
}

// Through the input as the terminal gives it, byte by byte: each report is one mouse
// step that takes exactly its bytes, with its fields, and the keys around it stay keys.
TEST(Keys, MouseReportsThroughTheInput)
{
    struct Report { const char *bytes; uint16_t code, row, column; bool press; };
    const Report reports[] = {
        {"\x1b[<0;10;5M", 0, 4, 9, true},
        {"\x1b[<0;10;5m", 0, 4, 9, false},
        {"\x1b[<64;1;25M", 64, 24, 0, true},     // the wheel
        {"\x1b[<32;80;1M", 32, 0, 79, true},     // motion with the button held
        {"\x1b[M !!", 0, 0, 0, true},            // the older form
    };
    for (const Report &r : reports) {
        std::string bytes = std::string("a") + r.bytes + "b";
        auto all = decodeAll(bytes);
        ASSERT_EQ(all.size(), 3u) << r.bytes + 1;
        EXPECT_EQ(all[0].status, keyComplete) << r.bytes + 1;
        EXPECT_EQ(all[0].key, 0x1E61) << r.bytes + 1;
        EXPECT_EQ(all[1].status, keyMouse) << r.bytes + 1;
        EXPECT_EQ(all[1].consumed, strlen(r.bytes)) << r.bytes + 1;
        EXPECT_EQ(all[1].mouse.code, r.code) << r.bytes + 1;
        EXPECT_EQ(all[1].mouse.row, r.row) << r.bytes + 1;
        EXPECT_EQ(all[1].mouse.column, r.column) << r.bytes + 1;
        EXPECT_EQ(all[1].mouse.press, r.press) << r.bytes + 1;
        EXPECT_EQ(all[2].status, keyComplete) << r.bytes + 1;
        EXPECT_EQ(all[2].key, 0x3062) << r.bytes + 1;
    }
}

TEST(Keys, CharactersBeyondAscii)
{
    EXPECT_EQ(keysOf("é"), std::vector<uint16_t>{0x0082});
    EXPECT_EQ(keysOf("£"), std::vector<uint16_t>{0x009C});
    EXPECT_TRUE(keysOf("\xe4\xb8\x80").empty());        // no code page 437 form
    EXPECT_TRUE(keysOf("\xff").empty());                // not UTF-8
    EXPECT_EQ(keysOf("\xc3" "a").back(), 0x1E61);       // broken character, then a key
    uint8_t latin1[] = {0xE9};
    KeyResult r = decodeKey(latin1, 1, false, false);
    EXPECT_EQ(r.status, keyComplete);
    EXPECT_EQ(r.key, 0x0082);
}

} // namespace
