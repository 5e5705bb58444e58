#include "settings.h"

#include <string.h>

static bool startsWith(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

static bool isSet(const char *value)
{
    return value != 0 && value[0] != 0;
}

static bool sameIgnoringCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? (char)(*b + 32) : *b;
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

ColorMode posixColorModeForTerm(const char *term)
{
    // Terminals whose bright colours come by bold rather than by SGR 90-97.
    if (term != 0 && (strcmp(term, "linux") == 0 || startsWith(term, "linux-") ||
                      startsWith(term, "cons") || startsWith(term, "pcansi") ||
                      strcmp(term, "ansi") == 0 || startsWith(term, "sun")))
        return colorBoldBright;
    return colorSixteen;
}

bool posixTermIsLinuxConsole(const char *term)
{
    return term != 0 && (strcmp(term, "linux") == 0 || startsWith(term, "linux-"));
}

bool posixUnderGnuScreen(const TerminalEnvironment &env)
{
    if (isSet(env.sty))
        return true;
    return env.term != 0 && startsWith(env.term, "screen") && !isSet(env.tmux);
}

// Terminals that have the 256-colour palette whatever TERM they are given.
static bool knownToHave256(const TerminalEnvironment &env)
{
    const char *term = env.term;
    if (term == 0)
        return false;
    if (strstr(term, "256color") != 0 || strstr(term, "-direct") != 0)
        return true;
    static const char *const names[] = {"xterm-kitty", "alacritty", "foot", "wezterm",
                                        "contour", "mlterm", "konsole", "vte", "gnome",
                                        "iterm", "st-", "tmux"};
    for (const char *name : names)
        if (startsWith(term, name))
            return true;
    // The xterms that say so in their own variables (not through a multiplexer, whose
    // TERM is its own).
    return startsWith(term, "xterm") && isSet(env.xtermVersion) && !isSet(env.tmux) &&
           !isSet(env.sty);
}

ColorMode posixColorMode(const TerminalEnvironment &env)
{
    if (isSet(env.noColor))
        return colorNone;
    ColorMode sixteen = posixColorModeForTerm(env.term);
    if (isSet(env.menuColors)) {
        if (strcmp(env.menuColors, "16") == 0)
            return sixteen;
        if (strcmp(env.menuColors, "256") == 0)
            return colorCube;
        if (sameIgnoringCase(env.menuColors, "24bit") ||
            sameIgnoringCase(env.menuColors, "truecolor"))
            return colorDirect;
        // Anything else: the choice below, as when unset.
    }
    // The Linux console's sixteen are the PC's own palette unless someone changed it.
    if (sixteen == colorBoldBright)
        return sixteen;
    if (isSet(env.colorTerm) && (sameIgnoringCase(env.colorTerm, "truecolor") ||
                                 sameIgnoringCase(env.colorTerm, "24bit")) &&
        !posixUnderGnuScreen(env))
        return colorDirect;
    if (env.term != 0 && strstr(env.term, "-direct") != 0 && !posixUnderGnuScreen(env))
        return colorDirect;
    if (knownToHave256(env))
        return colorCube;
    return colorSixteen;
}

bool posixLocaleIsUtf8(const char *lcAll, const char *lcCtype, const char *lang)
{
    const char *values[] = {lcAll, lcCtype, lang};
    for (const char *value : values) {
        if (!isSet(value))
            continue;
        // language_territory.codeset@modifier: the codeset, its case and its hyphen free.
        const char *dot = strchr(value, '.');
        if (dot == 0)
            return false;
        char codeset[8];
        int n = 0;
        for (const char *p = dot + 1; *p != 0 && *p != '@'; ++p) {
            if (*p == '-' || *p == '_')
                continue;
            if (n == (int)sizeof codeset - 1)
                return false;
            codeset[n++] = *p;
        }
        codeset[n] = 0;
        return sameIgnoringCase(codeset, "utf8");
    }
    return false;
}

TerminalTraits posixTerminalTraits(const TerminalEnvironment &env, bool utf8)
{
    TerminalTraits traits = {false, false, false, false};
    const char *term = env.term != 0 ? env.term : "";
    bool linuxConsole = posixTermIsLinuxConsole(term);
    // A line-drawing set (ESC ( 0) in every VT100 descendant; not in the PC consoles'
    // ANSI, nor in a terminal that names itself not at all.
    bool pcAnsi = strcmp(term, "ansi") == 0 || startsWith(term, "pcansi") ||
                  startsWith(term, "cons") || startsWith(term, "vt52") || term[0] == 0;
    traits.lineDrawing = !utf8 && !pcAnsi;
    traits.eraseUncoloured = posixUnderGnuScreen(env);
    // Those without the deferred wrap at the right edge.
    traits.wrapsAtOnce = pcAnsi || startsWith(term, "sun");
    // The Linux console's own cursor is already an underline, and it takes no DECSCUSR
    // (older kernels print the final byte): its cursor is left alone. So are the PC
    // consoles'.
    traits.cursorShape = !linuxConsole && !pcAnsi && !startsWith(term, "sun");
    return traits;
}
