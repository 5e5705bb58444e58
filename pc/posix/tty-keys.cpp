#include "tty-keys.h"

#include "../host/charset.h"
#include "../host/pckeys.h"
#include "../host/uslayout.h"
#include "tty-glyphs.h"

enum : uint8_t { escape = 0x1B };

uint16_t keyForByte(uint8_t b)
{
    switch (b) {
    case 0x00: return pcCodeCtrlAt;
    case 0x08: return pcCodeBackspace;   // where the terminal sends ^H for it
    case 0x09: return pcCodeTab;
    case 0x0A: return pcCodeCtrlJ;
    case 0x0D: return pcCodeEnter;
    case 0x1B: return pcCodeEscape;
    case 0x1C: return pcCodeCtrlBackslash;
    case 0x1D: return pcCodeCtrlRightBracket;
    case 0x1E: return pcCodeCtrlCaret;
    case 0x1F: return pcCodeCtrlUnderscore;
    case 0x7F: return pcCodeBackspace;   // as most terminals send it (DEL)
    default: break;
    }
    if (b >= 1 && b <= 26)
        return (uint16_t)(usLayoutScanCode((uint8_t)('a' + b - 1)) << 8 | b);
    if (b >= 0x20 && b < 0x7F)
        return (uint16_t)(usLayoutScanCode(b) << 8 | b);
    return 0;
}

// Alt with a character: the scan code alone (the digits and - = have codes of their own).
static uint16_t altKeyFor(uint8_t b)
{
    if (b >= '1' && b <= '9')
        return (uint16_t)((0x78 + b - '1') << 8);
    switch (b) {
    case '0': return pcCodeAlt0;
    case '-': return pcCodeAltMinus;
    case '=': return pcCodeAltEquals;
    case ' ': return pcCodeSpace;
    case 0x7F: case 0x08: return pcCodeAltBackspace;
    case 0x0D: return pcCodeAltEnter;
    case 0x09: return pcCodeAltTab;
    default: break;
    }
    if (b >= 1 && b <= 26)
        b = (uint8_t)('a' + b - 1);
    uint8_t scan = (b >= 0x21 && b < 0x7F) ? usLayoutScanCode(b) : 0;
    return (uint16_t)(scan << 8);
}

// The keys without a character, with their codes plain, with Shift, Ctrl and Alt.
enum NamedKey {
    kUp, kDown, kRight, kLeft, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kBackTab, kNone
};


enum { modShift = 1, modAlt = 2, modCtrl = 4, modMeta = 8 };

static_assert((int)kF12 == (int)pcKeyF12, "the named keys in the order of pckeys.h");

// The codes of pc/host/pckeys.h; back-tab is the Tab key with Shift.
static uint16_t namedKey(NamedKey k, int mods)
{
    if (k == kBackTab)
        return pcNamedKeyCode(pcKeyTab, true, mods & modCtrl, mods & (modAlt | modMeta));
    return pcNamedKeyCode((PcNamedKey)k, mods & modShift, mods & modCtrl,
                          mods & (modAlt | modMeta));
}

// A character key with modifiers, from the forms that report them (CSI u, CSI 27;m;c~).
static uint16_t characterKey(uint32_t code, int mods)
{
    if (code >= 0x80)
        return 0;
    uint8_t c = (uint8_t)code;
    if (mods & (modAlt | modMeta))
        return altKeyFor(c);
    if (mods & modCtrl) {
        if (c >= 'a' && c <= 'z')
            return keyForByte((uint8_t)(c - 'a' + 1));
        if (c >= 'A' && c <= 'Z')
            return keyForByte((uint8_t)(c - 'A' + 1));
        if (c == '@' || c == ' ' || c == '2')
            return pcCodeCtrlAt;
    }
    if ((mods & modShift) && c == 0x09)
        return pcCodeBackTab;
    return keyForByte(c);
}

static NamedKey tildeKey(unsigned number, int *mods)
{
    switch (number) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: case 12: case 13: case 14: case 15: return (NamedKey)(kF1 + number - 11);
    case 17: case 18: case 19: case 20: case 21: return (NamedKey)(kF6 + number - 17);
    case 23: return kF11;
    case 24: return kF12;
    // rxvt's shifted function keys
    case 25: case 26: *mods |= modShift; return (NamedKey)(kF3 + number - 25);
    case 28: case 29: *mods |= modShift; return (NamedKey)(kF5 + number - 28);
    case 31: case 32: case 33: case 34: *mods |= modShift; return (NamedKey)(kF7 + number - 31);
    default: return kNone;
    }
}

static NamedKey finalKey(uint8_t final, int *mods)
{
    switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case 'Z': return kBackTab;
    // rxvt: Shift with the arrows
    case 'a': *mods |= modShift; return kUp;
    case 'b': *mods |= modShift; return kDown;
    case 'c': *mods |= modShift; return kRight;
    case 'd': *mods |= modShift; return kLeft;
    default: return kNone;
    }
}

static KeyResult result(KeyStatus status, uint16_t key, size_t consumed,
                        KeyPatience patience = patienceSequence)
{
    KeyResult r;
    r.status = status;
    r.key = key;
    r.consumed = (uint8_t)consumed;
    r.patience = patience;
    r.runsOn = false;
    r.mouse = MouseReport{0, 0, 0, false};
    return r;
}

static KeyResult keyOrDiscard(uint16_t key, size_t consumed)
{
    return result(key != 0 ? keyComplete : keyDiscarded, key, consumed);
}

// The modifier parameter of xterm's forms: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
static int modifiersOf(unsigned parameter)
{
    return parameter >= 2 && parameter <= 16 ? (int)(parameter - 1) : 0;
}

// ESC [ ... at bytes[start] (just after the "["). extraMods: an ESC in front (Alt).
// One function for the whole sequence, longer than most here: the parameters, the
// intermediates and the final byte are read in one pass over the same position, and the
// final byte's meaning depends on all the parameters; split in two, the release build's
// decoder came out some 170 bytes larger.
static KeyResult decodeCsi(const uint8_t *bytes, size_t length, size_t start, bool timedOut,
                           int extraMods)
{
    size_t i = start;
    if (i < length && bytes[i] == '[') {
        // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
        if (i + 1 >= length)
            return timedOut ? result(keyDiscarded, 0, length) : result(keyIncomplete, 0, 0);
        uint8_t c = bytes[i + 1];
        if (c >= 'A' && c <= 'E')
            return keyOrDiscard(namedKey((NamedKey)(kF1 + c - 'A'), extraMods), i + 2);
        return result(keyDiscarded, 0, i + 2);
    }
    if (i < length && bytes[i] == 'M') {
        // The older report, CSI M and three bytes of 32 + button, column, row, from a
        // terminal that does not speak the SGR form: taken whole, never as keys.
        if (length < i + 4)
            return timedOut ? result(keyDiscarded, 0, length) : result(keyIncomplete, 0, 0);
        uint8_t b = bytes[i + 1], x = bytes[i + 2], y = bytes[i + 3];
        if (b < 32 || x < 33 || y < 33)
            return result(keyDiscarded, 0, i + 4);
        KeyResult r = result(keyMouse, 0, i + 4);
        r.mouse.code = (uint16_t)(b - 32);
        r.mouse.column = (uint16_t)(x - 33);
        r.mouse.row = (uint16_t)(y - 33);
        r.mouse.press = (r.mouse.code & 3) != 3 || (r.mouse.code & 64) != 0;
        return r;
    }
    unsigned parameters[4] = {0, 0, 0, 0};
    int count = 0;
    bool privateMarker = false;
    bool mouseMarker = i < length && bytes[i] == '<';
    bool hasDigits = false;
    for (; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            hasDigits = true;
            if (count < 4 && parameters[count] < 10000)
                parameters[count] = parameters[count] * 10 + (c - '0');
        } else if (c == ';') {
            ++count;
        } else if (c == ':') {
            // Sub-parameters (the kitty protocol's alternates) carry nothing we use.
            while (i + 1 < length && ((bytes[i + 1] >= '0' && bytes[i + 1] <= '9') ||
                                      bytes[i + 1] == ':'))
                ++i;
        } else if (c >= '<' && c <= '?') {
            privateMarker = true;
        } else {
            break;
        }
        if (i - start > keyLongestSequence) {
            KeyResult r = result(keyDiscarded, 0, i + 1);
            r.runsOn = true;
            return r;
        }
    }
    // Intermediate bytes; rxvt's "$" (Shift) ends a sequence of its own.
    while (i < length && bytes[i] >= 0x20 && bytes[i] <= 0x2F && bytes[i] != '$')
        ++i;
    if (i >= length) {
        if (timedOut)
            return result(keyDiscarded, 0, length);
        if (i == start)   // "ESC [" and nothing yet: Alt-[ if nothing follows
            return result(keyIncomplete, 0, 0, patienceEscape);
        return result(keyIncomplete, 0, 0);
    }
    uint8_t final = bytes[i];
    size_t consumed = i + 1;
    if (!(final >= 0x40 && final <= 0x7E) && final != '$') {
        // Not a sequence after all (a control byte inside it): drop what came before.
        return result(keyDiscarded, 0, i);
    }
    if (privateMarker) {
        // A mouse report is taken when it is whole and well formed: three numbers, the
        // cell on the screen's side of 1-based. Anything else with a marker (another
        // report, a malformed one) goes whole.
        if (mouseMarker && (final == 'M' || final == 'm') && count == 2 &&
            bytes[start + 1] != ';' && parameters[1] >= 1 && parameters[2] >= 1 &&
            parameters[0] < 256 && parameters[1] < 10000 && parameters[2] < 10000) {
            KeyResult r = result(keyMouse, 0, consumed);
            r.mouse.code = (uint16_t)parameters[0];
            r.mouse.column = (uint16_t)(parameters[1] - 1);
            r.mouse.row = (uint16_t)(parameters[2] - 1);
            r.mouse.press = final == 'M';
            return r;
        }
        return result(keyDiscarded, 0, consumed);
    }
    int mods = extraMods;
    if (count >= 1)
        mods |= modifiersOf(parameters[1]);
    NamedKey key = kNone;
    switch (final) {
    case '~': case '^': case '@': case '$':
        if (final == '^')
            mods |= modCtrl;
        else if (final == '@')
            mods |= modCtrl | modShift;
        else if (final == '$')
            mods |= modShift;
        if (parameters[0] == 27 && count >= 2)   // xterm's modifyOtherKeys
            return keyOrDiscard(characterKey(parameters[2], modifiersOf(parameters[1]) | extraMods),
                                consumed);
        key = tildeKey(parameters[0], &mods);
        break;
    case 'u':
        return keyOrDiscard(characterKey(parameters[0], mods), consumed);
    default:
        // CSI 1;5A and the like. Other numbers before a letter are no key form (a cursor
        // position report, CSI 12;40R, looks like a modified F3 otherwise).
        if (hasDigits && (parameters[0] != 1 || count > 1 ||
                          (count == 1 && modifiersOf(parameters[1]) == 0)))
            return result(keyDiscarded, 0, consumed);
        key = finalKey(final, &mods);
        break;
    }
    if (key == kNone)
        return result(keyDiscarded, 0, consumed);
    return keyOrDiscard(namedKey(key, mods), consumed);
}

// ESC O x at bytes[start] (just after the "O"); application cursor and keypad keys.
static KeyResult decodeSs3(const uint8_t *bytes, size_t length, size_t start, bool timedOut,
                           int extraMods)
{
    size_t i = start;
    unsigned parameter = 0;
    while (i < length && bytes[i] >= '0' && bytes[i] <= '9') {
        parameter = parameter * 10 + (bytes[i] - '0');
        if (++i - start > 4)
            return result(keyDiscarded, 0, i);
    }
    if (i >= length) {
        if (timedOut)
            return result(keyDiscarded, 0, length);
        return result(keyIncomplete, 0, 0, i == start ? patienceEscape : patienceSequence);
    }
    uint8_t final = bytes[i];
    size_t consumed = i + 1;
    if (final < 0x40 || final > 0x7E)
        return result(keyDiscarded, 0, i);
    int mods = extraMods | modifiersOf(parameter);
    // The keypad in application mode: its keys' own codes (Num Lock on).
    static const char keypad[] = "pqrstuvwxyjkmno";
    static const uint16_t keypadCodes[] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35,
                                           0x4D36, 0x4737, 0x4838, 0x4939, 0x372A, 0x4E2B,
                                           0x4A2D, 0x532E, 0x352F};
    for (int k = 0; keypad[k] != 0; ++k)
        if (final == (uint8_t)keypad[k])
            return result(keyComplete, keypadCodes[k], consumed);
    if (final == 'M')
        return result(keyComplete, pcCodeEnter, consumed);
    NamedKey key = kNone;
    switch (final) {
    case 'a': mods |= modCtrl; key = kUp; break;     // rxvt: Ctrl with the arrows
    case 'b': mods |= modCtrl; key = kDown; break;
    case 'c': mods |= modCtrl; key = kRight; break;
    case 'd': mods |= modCtrl; key = kLeft; break;
    default: {
        int ignored = 0;
        key = finalKey(final, &ignored);
        if (key == kBackTab)
            key = kNone;
        break;
    }
    }
    if (key == kNone)
        return result(keyDiscarded, 0, consumed);
    return keyOrDiscard(namedKey(key, mods), consumed);
}

static KeyResult shifted(KeyResult r, size_t by)
{
    if (r.status != keyIncomplete)
        r.consumed = (uint8_t)(r.consumed + by);
    return r;
}

static KeyResult decodeCharacter(const uint8_t *bytes, size_t length, bool timedOut, bool utf8)
{
    uint8_t lead = bytes[0];
    if (!utf8) {
        int c = lead >= 0xA0 ? cp437FromCodePoint(lead) : -1;
        return c > 0 ? result(keyComplete, (uint16_t)c, 1) : result(keyDiscarded, 0, 1);
    }
    uint32_t point;
    int taken = utf8Decode(bytes, length, &point);
    if (taken < 0)
        return timedOut ? result(keyDiscarded, 0, length) : result(keyIncomplete, 0, 0);
    if (taken == 0) {
        // Not a character: the lead byte and what continues it go, so that a byte that
        // broke the sequence off starts the next key.
        size_t skip = 1;
        if (lead >= 0xC2 && lead <= 0xF4) {
            size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            while (skip < need && skip < length && (bytes[skip] & 0xC0) == 0x80)
                ++skip;
        }
        return result(keyDiscarded, 0, skip);
    }
    size_t need = (size_t)taken;
    // Typed with Alt and the keypad on the PC: the character, no scan code.
    int c = cp437FromCodePoint(point);
    return c > 0 ? result(keyComplete, (uint16_t)c, need) : result(keyDiscarded, 0, need);
}

bool keyEndsSequence(uint8_t byte)
{
    return byte >= 0x40 && byte <= 0x7E;
}

KeyResult decodeKey(const uint8_t *bytes, size_t length, bool timedOut, bool utf8)
{
    if (length == 0)
        return result(keyIncomplete, 0, 0, patienceEscape);
    uint8_t b0 = bytes[0];
    if (b0 != escape) {
        if (b0 < 0x80)
            return keyOrDiscard(keyForByte(b0), 1);
        return decodeCharacter(bytes, length, timedOut, utf8);
    }
    if (length == 1)
        return timedOut ? result(keyComplete, pcCodeEscape, 1)
                        : result(keyIncomplete, 0, 0, patienceEscape);
    uint8_t b1 = bytes[1];
    if (b1 == '[' || b1 == 'O') {
        KeyResult r = b1 == '[' ? decodeCsi(bytes, length, 2, timedOut, 0)
                                : decodeSs3(bytes, length, 2, timedOut, 0);
        // ESC [ or ESC O alone, and nothing more came: Alt with that key.
        if (timedOut && length == 2)
            return keyOrDiscard(altKeyFor(b1), 2);
        return r;
    }
    if (b1 == escape) {
        // ESC ESC [ ... is Alt with a key sequence (rxvt's and others' Meta); two
        // presses of Esc are two keys.
        if (length == 2)
            return timedOut ? result(keyComplete, pcCodeEscape, 1)
                            : result(keyIncomplete, 0, 0, patienceEscape);
        if (bytes[2] == '[' || bytes[2] == 'O') {
            KeyResult r = bytes[2] == '[' ? decodeCsi(bytes + 1, length - 1, 2, timedOut, modAlt)
                                          : decodeSs3(bytes + 1, length - 1, 2, timedOut, modAlt);
            if (r.status == keyIncomplete && timedOut == false)
                return r;
            if (timedOut && length == 3)
                return result(keyComplete, pcCodeEscape, 1);
            return shifted(r, 1);
        }
        return result(keyComplete, pcCodeEscape, 1);
    }
    if (b1 < 0x80) {
        uint16_t key = altKeyFor(b1);
        if (key != 0)
            return result(keyComplete, key, 2);
    }
    // ESC and something that makes no Alt key: the Esc key, the rest stays unread.
    return result(keyComplete, pcCodeEscape, 1);
}
