// The terminal profile (the contract is in tty-profile.h; the story of each terminal's
// treatment is doc/terminals.md).
//
// - From an entry: each capability is used as the entry gives it. Where the entry's own
//   expansions are ECMA-48's (its cup of row 4 and column 9 is CSI 5;10H, its SGR
//   capabilities are CSI ... m), the renderer's compact forms are used, which say the
//   same in fewer bytes (defaulted parameters, several SGR parameters in one sequence);
//   the parameters it combines are the entry's own.
// - Without an entry: the row of the family table that TERM matches. Its flags are the
//   knowledge this layer had before it read entries; the terminal is taken to speak
//   ECMA-48 and xterm's private modes.
// - Corrections: an entry known to understate its terminal gets what the family table
//   knows of it (the colours and the cursor shape of the emulators, tmux's erase).
#include "tty-profile.h"

#include <string.h>

#include "../host/pckeys.h"
#include "settings.h"
#include "tty-keys.h"
#include "tty-terminfo.h"
#include "tty-tparm.h"

namespace {

// ---------------------------------------------------------------- the family table

enum FamilyMatch { matchExact, matchPrefix, matchContains };

enum FamilyTrait : uint16_t {
    familyBoldBright = 1 << 0,   // bright foregrounds by bold (eight colours)
    familyHas256 = 1 << 1,       // the 256-colour palette whatever the entry says
    familyNoLineSet = 1 << 2,    // no VT100 line-drawing set
    familyWrapsAtOnce = 1 << 3,  // no deferred wrap at the right edge
    familyNoShape = 1 << 4,      // takes no DECSCUSR
    familyLinux = 1 << 5,        // the Linux console
    familyScreen = 1 << 6,       // GNU screen (outside tmux, which says screen too)
    familyEmulator = 1 << 7,     // a terminal emulator of today: SGR 90-97, DECSCUSR, the mouse
    familyDirect = 1 << 8,       // 24-bit colour
    familyErasesInColour = 1 << 9   // erases in the current colours, whatever its entry says
};

struct Family {
    const char *name;
    uint8_t match;
    uint16_t traits;
};

// Every row that TERM matches adds its traits (screen-256color is GNU screen with 256
// colours); a TERM that matches none is a terminal of today that speaks ECMA-48 and
// xterm's modes.
const Family families[] = {
    {"", matchExact, familyNoLineSet | familyWrapsAtOnce | familyNoShape},
    {"linux", matchExact, familyLinux | familyBoldBright | familyNoShape},
    {"linux-", matchPrefix, familyLinux | familyBoldBright | familyNoShape},
    {"cons", matchPrefix, familyBoldBright | familyNoLineSet | familyWrapsAtOnce | familyNoShape},
    {"pcansi", matchPrefix, familyBoldBright | familyNoLineSet | familyWrapsAtOnce | familyNoShape},
    {"ansi", matchExact, familyBoldBright | familyNoLineSet | familyWrapsAtOnce | familyNoShape},
    {"sun", matchPrefix, familyBoldBright | familyWrapsAtOnce | familyNoShape},
    {"vt52", matchPrefix, familyNoLineSet | familyWrapsAtOnce | familyNoShape},
    {"-direct", matchContains, familyDirect | familyHas256 | familyEmulator},
    {"256color", matchContains, familyHas256 | familyEmulator},
    {"screen", matchPrefix, familyScreen},
    {"tmux", matchPrefix, familyHas256 | familyEmulator | familyErasesInColour},
    {"xterm-kitty", matchPrefix, familyHas256 | familyEmulator},
    {"alacritty", matchPrefix, familyHas256 | familyEmulator},
    {"foot", matchPrefix, familyHas256 | familyEmulator},
    {"wezterm", matchPrefix, familyHas256 | familyEmulator},
    {"contour", matchPrefix, familyHas256 | familyEmulator},
    {"mlterm", matchPrefix, familyHas256 | familyEmulator},
    {"konsole", matchPrefix, familyHas256 | familyEmulator},
    {"vte", matchPrefix, familyHas256 | familyEmulator},
    {"gnome", matchPrefix, familyHas256 | familyEmulator},
    {"iterm", matchPrefix, familyHas256 | familyEmulator},
    {"st-", matchPrefix, familyHas256 | familyEmulator},
    {"xterm", matchPrefix, familyEmulator},
    {"rxvt", matchPrefix, familyEmulator},
    {"putty", matchPrefix, familyEmulator},
};

bool familyMatches(const Family &family, const char *term)
{
    size_t n = strlen(family.name);
    switch (family.match) {
    case matchExact: return strcmp(term, family.name) == 0;
    case matchPrefix: return strncmp(term, family.name, n) == 0;
    default: return strstr(term, family.name) != 0;
    }
}

// The traits of TERM's family; those of a terminal of today where it names none. With
// an entry, only what the entry cannot say is taken from here (isDefault: none matched).
uint16_t familyTraits(const char *term, bool *isDefault)
{
    uint16_t traits = 0;
    *isDefault = true;
    for (const Family &family : families)
        if (familyMatches(family, term)) {
            *isDefault = false;
            traits |= family.traits;
        }
    return *isDefault ? (uint16_t)familyEmulator : traits;
}

// ---------------------------------------------------------------- the built-in sequences

// ECMA-48 and xterm's modes, as the compact forms send them, for a terminal without an
// entry; written as terminfo strings so that what is not sent compactly is expanded as
// an entry's would be.
const char *const builtInCaps[capCount] = {
    "\x1b[%i%p1%d;%p2%dH",  // cup
    "\x1b[%p1%dC", "\x1b[C", "\x1b[%p1%dD", "\x1b[D", "\x1b[%p1%dA", "\x1b[A",
    "\x1b[%p1%dB", "\x1b[B", "\r",
    "\x1b[%p1%dX", "\x1b[2J",  // ech, clear (in place: the cursor stays)
    "\x1b[0m", "\x1b[1m", "\x1b[7m", "\x1b[7m", "\x1b[27m",
    0, 0,                    // setaf, setab: the compact forms alone
    "\x1b(0", "\x1b(B", 0, 0,  // smacs, rmacs, enacs, acsc (the line set's own letters)
    "\x1b[%p1%d@", "\x1b[@", 0, 0,
    "\x1b[?25l", "\x1b[?25h", "\x1b[%p1%d q", "\x1b[0 q",
    0, 0,                    // smkx, rmkx: the decoder knows both cursor key modes
    "\x1b[6n", "\x1b[%i%p1%dG",
    0};                      // XM: the mouse reports of xterm's SGR form (tty-device.cpp)

// The entry's names of the capabilities, in the order of ProfileCap.
const char *const capNames[capCount] = {
    "cup", "cuf", "cuf1", "cub", "cub1", "cuu", "cuu1", "cud", "cud1", "cr",
    "ech", "clear", "sgr0", "bold", "rev", "smso", "rmso", "setaf", "setab",
    "smacs", "rmacs", "enacs", "acsc", "ich", "ich1", "smir", "rmir",
    "civis", "cnorm", "Ss", "Se", "smkx", "rmkx", "u7", "hpa", "XM"};

// ---------------------------------------------------------------- from an entry

// The capabilities while the profile is made: in the entry's bytes or the built-in
// table; what is kept is copied into the profile's pool at the end.
struct Caps {
    const char *at[capCount];
};

const char *keep(TerminalProfile *p, const char *text, size_t length)
{
    if (p->poolUsed + length + 1 > profilePoolSize)
        return 0;
    char *at = p->pool + p->poolUsed;
    memcpy(at, text, length);
    at[length] = 0;
    p->poolUsed = (uint16_t)(p->poolUsed + length + 1);
    return at;
}

bool expandsTo(const char *cap, const int *parameters, int count, const char *expected)
{
    char out[64];
    int n = tparmString(cap, parameters, count, out, sizeof out);
    return n >= 0 && (size_t)n == strlen(expected) && memcmp(out, expected, (size_t)n) == 0;
}

// The cursor capabilities it has are ECMA-48's: the compact forms say the same.
bool cursorIsEcma48(const Caps *caps)
{
    const int at[2] = {4, 9}, three = 3;
    if (!expandsTo(caps->at[capCup], at, 2, "\x1b[5;10H"))
        return false;
    struct { ProfileCap cap; const char *with3; } steps[] = {
        {capCuf, "\x1b[3C"}, {capCub, "\x1b[3D"}, {capCuu, "\x1b[3A"}, {capCud, "\x1b[3B"}};
    for (auto &s : steps)
        if (caps->at[s.cap] != 0 && !expandsTo(caps->at[s.cap], &three, 1, s.with3))
            return false;
    // The one-step forms are not sent where the compact forms are: CSI A is CSI 1 A.
    return caps->at[capCr] == 0 || expandsTo(caps->at[capCr], 0, 0, "\r");
}

// One SGR sequence (CSI parameters m) among what the expansion holds: its parameters.
bool sgrParameters(const char *cap, const int *parameters, int count, char *params,
                   size_t capacity, bool onlySgr)
{
    char out[96];
    int n = tparmString(cap, parameters, count, out, sizeof out);
    if (n < 0)
        return false;
    int found = 0;
    for (int i = 0; i < n;) {
        if (out[i] == 0x1B && i + 1 < n && out[i + 1] == '[') {
            int j = i + 2;
            while (j < n && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == ':'))
                ++j;
            if (j < n && out[j] == 'm' && found == 0) {
                size_t length = (size_t)(j - i - 2);
                if (length + 1 > capacity)
                    return false;
                memcpy(params, out + i + 2, length);
                params[length] = 0;
                found = 1;
                i = j + 1;
                continue;
            }
            if (onlySgr)
                return false;
            i = j + 1;
            continue;
        }
        // Beside its SGR, sgr0 may switch the character set back (ESC ( B, SI).
        if (onlySgr && !(out[i] == 0x0F || (out[i] == 0x1B && i + 2 < n && out[i + 1] == '(')))
            return false;
        i += out[i] == 0x1B ? 3 : 1;
    }
    return found == 1;
}

bool sgrIs(const char *cap, const char *expected, bool allowEmpty = false)
{
    char params[32];
    if (!sgrParameters(cap, 0, 0, params, sizeof params, false))
        return false;
    if (allowEmpty && params[0] == 0)
        return true;
    size_t n = strlen(expected);
    // The expected parameter first (sgr0 may add its own: 0;10 of the PC consoles).
    return strncmp(params, expected, n) == 0 && (params[n] == 0 || params[n] == ';');
}

uint16_t namedCode(PcNamedKey key, bool shift = false)
{
    return pcNamedKeyCode(key, shift, false, false);
}

// The key strings of the entry that the decoder reads otherwise (or not at all).
void takeKeys(TerminalProfile *p, const TerminfoEntry *entry)
{
    struct { const char *name; uint16_t code; } keys[] = {
        {"kcuu1", namedCode(pcKeyUp)}, {"kcud1", namedCode(pcKeyDown)},
        {"kcub1", namedCode(pcKeyLeft)}, {"kcuf1", namedCode(pcKeyRight)},
        {"khome", namedCode(pcKeyHome)}, {"kend", namedCode(pcKeyEnd)},
        {"kcbt", namedCode(pcKeyTab, true)}, {"kich1", namedCode(pcKeyInsert)},
        {"kdch1", namedCode(pcKeyDelete)}, {"kpp", namedCode(pcKeyPageUp)},
        {"knp", namedCode(pcKeyPageDown)},
        {"kf1", namedCode(pcKeyF1)}, {"kf2", namedCode(pcKeyF2)}, {"kf3", namedCode(pcKeyF3)},
        {"kf4", namedCode(pcKeyF4)}, {"kf5", namedCode(pcKeyF5)}, {"kf6", namedCode(pcKeyF6)},
        {"kf7", namedCode(pcKeyF7)}, {"kf8", namedCode(pcKeyF8)}, {"kf9", namedCode(pcKeyF9)},
        {"kf10", namedCode(pcKeyF10)}, {"kf11", namedCode(pcKeyF11)},
        {"kf12", namedCode(pcKeyF12)}, {"kbs", pcCodeBackspace}};
    for (auto &k : keys) {
        size_t length = 0;
        const char *text = terminfoString(entry, k.name, &length);
        if (text == 0 || length == 0 || length > keyLongestSequence)
            continue;
        // What the decoder makes of it already, as a whole.
        KeyResult r = decodeKey((const uint8_t *)text, length, true, false);
        if (r.status == keyComplete && r.key == k.code && r.consumed == length)
            continue;
        // The first key to claim the bytes keeps them (a Wyse's ^H is its left arrow
        // and its backspace both: the bar moves).
        bool taken = false;
        for (int i = 0; i < p->keyCount; ++i)
            if (strcmp(p->pool + p->key[i].at, text) == 0)
                taken = true;
        if (taken || p->keyCount == profileKeysMax)
            continue;
        const char *kept = keep(p, text, length);
        if (kept == 0)
            return;
        p->key[p->keyCount].code = k.code;
        p->key[p->keyCount].at = (uint16_t)(kept - p->pool);
        ++p->keyCount;
    }
}

void fromEntry(TerminalProfile *p, Caps *caps, const TerminfoEntry *entry)
{
    for (int i = 0; i < capCount; ++i) {
        size_t length = 0;
        const char *text = terminfoString(entry, capNames[i], &length);
        caps->at[i] = text != 0 && length > 0 ? text : 0;
    }
    // Cursor addressing is what the screen cannot do without.
    if (caps->at[capCup] == 0) {
        p->refusal = "its terminfo description has no cursor addressing";
        return;
    }
    // Attributes that take a cell of their own (magic cookies) would push the row's text
    // along: such a terminal gets none, and its cursor marks the highlighted entry.
    if (terminfoNumber(entry, "xmc") > 0)
        caps->at[capBold] = caps->at[capRev] = caps->at[capSmso] = caps->at[capRmso] = 0;
    p->compactCursor = cursorIsEcma48(caps);
    // The attributes as ECMA-48's SGR (the colours are looked at with the colour mode).
    p->compactSgr = sgrIs(caps->at[capSgr0], "0", true) &&
                    (caps->at[capBold] == 0 || sgrIs(caps->at[capBold], "1")) &&
                    (caps->at[capRev] == 0 || sgrIs(caps->at[capRev], "7")) &&
                    (caps->at[capSmso] == 0 || caps->at[capRev] != 0 || sgrIs(caps->at[capSmso], "7"));
    p->sgrBoldOff = false;
    p->sgrReverseOff = p->compactSgr && sgrIs(terminfoString(entry, "rmso"), "27");
    const char *op = terminfoString(entry, "op");
    p->sgrDefaultColors = p->compactSgr && op != 0 && sgrIs(op, "39");
    p->compactLineSet = expandsTo(caps->at[capSmacs], 0, 0, "\x1b(0") &&
                        expandsTo(caps->at[capRmacs], 0, 0, "\x1b(B");
    p->lineDrawing = caps->at[capSmacs] != 0 && caps->at[capRmacs] != 0 && caps->at[capAcsc] != 0;
    p->eraseUncoloured = terminfoFlag(entry, "bce") != 1;
    p->wrapsAtOnce = terminfoFlag(entry, "am") == 1 && terminfoFlag(entry, "xenl") != 1;
    p->cursorShape = caps->at[capSs] != 0;
    p->mouse = terminfoString(entry, "XM") != 0 || terminfoString(entry, "kmous") != 0;
    takeKeys(p, entry);
}

void fromFamily(TerminalProfile *p, Caps *caps, uint16_t traits)
{
    for (int i = 0; i < capCount; ++i)
        caps->at[i] = builtInCaps[i];
    p->compactCursor = p->compactSgr = p->compactLineSet = true;
    p->sgrBoldOff = p->sgrReverseOff = p->sgrDefaultColors = true;
    p->lineDrawing = !(traits & familyNoLineSet);
    p->eraseUncoloured = false;   // but under GNU screen (profileBuild)
    p->wrapsAtOnce = (traits & familyWrapsAtOnce) != 0;
    p->cursorShape = !(traits & familyNoShape);
    p->mouse = true;
}

// ---------------------------------------------------------------- colours

ColorMode userColors(const TerminalEnvironment &env, ColorMode sixteen, bool *chosen)
{
    *chosen = true;
    if (strcmp(env.menuColors, "16") == 0)
        return sixteen;
    if (strcmp(env.menuColors, "256") == 0)
        return colorCube;
    if (settingSameIgnoringCase(env.menuColors, "24bit") || settingSameIgnoringCase(env.menuColors, "truecolor"))
        return colorDirect;
    // Anything else: the choice of the terminal, as when unset.
    *chosen = false;
    return sixteen;
}

bool colorTermSaysDirect(const TerminalEnvironment &env)
{
    return settingIsSet(env.colorTerm) &&
           (settingSameIgnoringCase(env.colorTerm, "truecolor") || settingSameIgnoringCase(env.colorTerm, "24bit"));
}

// The xterms that say so in their own variables (not through a multiplexer, whose TERM
// is its own).
bool xtermSays256(const TerminalEnvironment &env, const char *term)
{
    return strncmp(term, "xterm", 5) == 0 && settingIsSet(env.xtermVersion) && !settingIsSet(env.tmux) &&
           !settingIsSet(env.sty);
}

// Without an entry: the knowledge of the families.
ColorMode familyColors(const TerminalEnvironment &env, const char *term, uint16_t traits,
                       bool gnuScreen)
{
    ColorMode sixteen = (traits & familyBoldBright) ? colorBoldBright : colorSixteen;
    if (settingIsSet(env.menuColors)) {
        bool chosen;
        ColorMode mode = userColors(env, sixteen, &chosen);
        if (chosen)
            return mode;
    }
    // The Linux console's sixteen are the PC's own palette unless someone changed it.
    if (sixteen == colorBoldBright)
        return sixteen;
    if ((colorTermSaysDirect(env) || (traits & familyDirect)) && !gnuScreen)
        return colorDirect;
    if ((traits & familyHas256) || xtermSays256(env, term))
        return colorCube;
    return colorSixteen;
}

// With an entry: its colours, corrected where the family is known to have more; the
// entry's own setaf and setab set them only where the mode is the entry's own.
ColorMode entryColors(const TerminalEnvironment &env, const TerminfoEntry *entry,
                      const char *term, uint16_t traits, bool gnuScreen, bool *entrySets)
{
    int count = terminfoNumber(entry, "colors");
    bool canSet = terminfoString(entry, "setaf") != 0 && terminfoString(entry, "setab") != 0;
    bool rgb = terminfoFlag(entry, "RGB") == 1 || count >= 0x1000000;
    ColorMode own = colorNone;
    if (canSet && count >= 8)
        own = rgb ? colorDirect : count >= 256 ? colorCube : count >= 16 ? colorSixteen
                                                                       : colorBoldBright;
    ColorMode mode = own;
    if (own != colorNone) {
        // Corrections: the emulators have SGR 90-97 whatever their entries say; the
        // consoles' eight are the PC's own (bold for the bright ones).
        if (own == colorBoldBright && (traits & familyEmulator))
            mode = colorSixteen;
        if ((traits & familyBoldBright) && own != colorDirect)
            mode = colorBoldBright;
        else if ((colorTermSaysDirect(env) || (traits & familyDirect)) && !gnuScreen)
            mode = colorDirect;
        else if (mode != colorDirect && ((traits & familyHas256) || xtermSays256(env, term)))
            mode = colorCube;
    }
    if (settingIsSet(env.menuColors)) {
        bool chosen;
        bool boldBright = (traits & familyBoldBright) ||
                          (own == colorBoldBright && !(traits & familyEmulator));
        ColorMode asked = userColors(env, boldBright ? colorBoldBright : colorSixteen, &chosen);
        if (chosen)
            mode = asked;
    }
    // The entry's own setaf and setab set the colours in its own mode, and in the eight of
    // bright-by-bold on an entry of sixteen (its first eight are the same).
    *entrySets = mode == own || (own == colorSixteen && mode == colorBoldBright);
    return mode;
}

void startProfile(TerminalProfile *p, const TerminalEnvironment &env)
{
    memset(p, 0, sizeof *p);
    p->term = env.term;
}

// The capabilities into the pool, those the key strings left room for; one that does
// not fit is as absent (a profile of the built-in table and of the entries of Debian's
// database fit with room to spare).
void keepCaps(TerminalProfile *p, const Caps &caps)
{
    for (int i = 0; i < capCount; ++i) {
        p->capAt[i] = 0;
        if (caps.at[i] == 0)
            continue;
        const char *kept = keep(p, caps.at[i], strlen(caps.at[i]));
        if (kept != 0)
            p->capAt[i] = (uint16_t)(kept - p->pool + 1);
    }
}

void buildProfile(TerminalProfile *p, Caps &caps, const TerminalEnvironment &env,
                  const TerminfoEntry *entry)
{
    const char *term = env.term != 0 ? env.term : "";
    bool isDefault;
    uint16_t traits = familyTraits(term, &isDefault);
    // Whatever TERM it is given, tmux takes what the emulators of today take; GNU screen
    // does not (no DECSCUSR, no SGR 90-97 of its own).
    if (settingIsSet(env.tmux) && !(traits & familyNoShape)) {
        traits |= familyEmulator;
        isDefault = false;
    } else if (traits & familyScreen) {
        traits &= (uint16_t)~familyEmulator;
    }
    p->gnuScreen = settingIsSet(env.sty) || ((traits & familyScreen) && !settingIsSet(env.tmux));
    p->linuxConsole = (traits & familyLinux) != 0;
    if (strcmp(term, "dumb") == 0 && entry == 0) {
        p->refusal = "it cannot place the cursor";
        return;
    }
    if (entry == 0) {
        p->fromEntry = false;
        fromFamily(p, &caps, traits);
        if (p->gnuScreen)
            p->eraseUncoloured = true;
        p->colors = familyColors(env, term, traits, p->gnuScreen);
        p->sgrBoldOff = p->sgrReverseOff = p->sgrDefaultColors = true;
    } else {
        p->fromEntry = true;
        fromEntry(p, &caps, entry);
        if (p->refusal != 0)
            return;
        bool entrySets = false;
        // A name of no family: the entry alone says what it can do.
        p->colors = entryColors(env, entry, term, isDefault ? 0 : traits, p->gnuScreen,
                                &entrySets);
        if (!entrySets) {
            // The colours the entry does not describe go out in ECMA-48's forms, which
            // the families that get them speak.
            caps.at[capSetaf] = caps.at[capSetab] = 0;
        } else if (p->compactSgr && p->colors != colorNone) {
            char params[32];
            const int one = 1;
            p->compactSgr = sgrParameters(caps.at[capSetaf], &one, 1, params, sizeof params, true) &&
                            sgrParameters(caps.at[capSetab], &one, 1, params, sizeof params, true);
        }
        if (p->colors != colorNone && !p->compactSgr && !entrySets)
            p->colors = colorNone;
        // Corrections from the family: tmux fills an erase with the current colours
        // whatever TERM it is given; the emulators take DECSCUSR and report the mouse.
        if (settingIsSet(env.tmux) || (traits & familyErasesInColour))
            p->eraseUncoloured = false;
        if (p->gnuScreen)
            p->eraseUncoloured = true;
        if ((traits & familyEmulator) && !isDefault) {
            if (caps.at[capSs] == 0 && !(traits & familyNoShape)) {
                caps.at[capSs] = builtInCaps[capSs];
                caps.at[capSe] = builtInCaps[capSe];
                p->cursorShape = true;
            }
            p->mouse = true;
        }
        if (traits & familyNoShape)
            p->cursorShape = false;
        if (p->compactSgr && p->colors != colorNone && !entrySets)
            p->sgrDefaultColors = true;
    }
    // NO_COLOR: no colours whatever the terminal has, the highlight in reverse video.
    if (settingIsSet(env.noColor))
        p->colors = colorNone;
    // Where a cursor shape is sent, its end must be too.
    if (caps.at[capSe] == 0)
        p->cursorShape = false;
}

} // namespace

void profileBuild(TerminalProfile *p, const TerminalEnvironment &env, const TerminfoEntry *entry)
{
    startProfile(p, env);
    Caps caps = {{0}};
    buildProfile(p, caps, env, entry);
    keepCaps(p, caps);
}

void profileLoad(TerminalProfile *p, const TerminalEnvironment &env, const char *home,
                 const char *terminfo, const char *terminfoDirs)
{
    TerminfoFile file;
    TerminfoPlaces places = {terminfo, home, terminfoDirs};
    if (settingIsSet(env.term) && terminfoLoad(env.term, places, &file)) {
        profileBuild(p, env, &file.entry);
        terminfoRelease(&file);
    } else {
        profileBuild(p, env, 0);
    }
}

int profileKey(const TerminalProfile *p, const uint8_t *bytes, size_t length, uint16_t *code,
               size_t *consumed)
{
    int verdict = -1;
    for (int i = 0; i < p->keyCount; ++i) {
        const char *text = p->pool + p->key[i].at;
        size_t n = strlen(text);
        if (length >= n) {
            if (memcmp(bytes, text, n) == 0) {
                *code = p->key[i].code;
                *consumed = n;
                return 1;
            }
        } else if (memcmp(bytes, text, length) == 0) {
            verdict = 0;
        }
    }
    return verdict;
}
