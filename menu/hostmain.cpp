// menu's start on a host system (POSIX, Windows), before the PC's command line: the
// long options that users of these systems expect, and on POSIX what a login asks of a
// program that stands where a shell would.
//
// - "-c" as the first argument is the convention by which sshd, su -c, a pager's "!" and
//   an editor's ":!" run a command through the user's shell ($SHELL -c COMMAND). menu is
//   no command interpreter, and COMMAND must never become the menu file (a root-owned
//   file such as /etc/shells would pass the trust check and offer its lines): it is
//   refused with one line, nothing run, nothing read. Every other first argument that
//   begins with '-' ("-cx" too) keeps the PC's meaning, the free-space figure.
// - Started as a login shell, the arguments are ignored and the menu file is the
//   system's (HostStart.loginMenuFile); the layer lets nothing else through the search.
// - --help, --version and --check FILE, exactly these words.
#include "../lib/bytes.h"
#include "../pc/pc.h"
#include "check.h"

static void writeText(int16_t stream, const char *text)
{
    sysWrite(stream, text, (uint16_t)textLength(text));
}

static bool same(const char *a, const char *b)
{
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

static void writeHelp(const HostStart *host)
{
    writeText(1, "Usage: ");
    writeText(1, host->name);
    writeText(1, " [-] [FILE]\n       ");
    writeText(1, host->name);
    writeText(1, " --check [FILE] | --help | --version\n"
                 "\n"
                 "Shows the menu bar of the menu definition file FILE (default vt7100.dat,\n"
                 "looked for under its name, then in each directory of PATH); Enter runs the\n"
                 "chosen line through the command interpreter, Esc leaves.\n"
                 "\n"
                 "  -               any first argument beginning with '-': show the free space\n"
                 "  --check FILE    read FILE as the menu would and report what of it is lost\n"
                 "                  or not shown (status 0 when nothing is)\n"
                 "  --help          this text\n"
                 "  --version       the version\n");
    if (host->shellConventions) {
        writeText(1, "\n"
                     "As a login shell (argv[0] beginning with '-') the arguments are ignored and\n"
                     "the menu file is ");
        writeText(1, host->loginMenuFile);
        writeText(1, ". A first argument -c (a\n"
                     "shell's command) is refused.\n");
    }
    writeText(1, "\n"
                 "Environment:\n");
    if (host->shellConventions)
        writeText(1, "  COMSPEC            the command interpreter (default /bin/sh), run as\n"
                     "                     COMSPEC -c LINE\n");
    else
        writeText(1, "  COMSPEC            the command interpreter, run as COMSPEC /c LINE\n");
    writeText(1, "  PATH               where the menu file is looked for after its name\n"
                 "  MENU_PACE          the title's pace in characters a second (default 400;\n"
                 "                     0 or off: at once)\n"
                 "  MENU_MOUSE         0: the mouse left alone (no clicks, no wheel)\n");
    if (host->shellConventions)
        writeText(1, "  MENU_TRUST         full names of menu files, separated by ':', used\n"
                     "                     although another user could have written them\n"
                     "  MENU_PIPE_TIMEOUT  milliseconds a named pipe may stay silent (10000)\n"
                     "  ESCDELAY           milliseconds after a lone Esc byte (40)\n"
                     "  TMOUT              seconds without a key at the menu bar after which\n"
                     "                     menu leaves as with Esc\n"
                     "  NO_COLOR           set and not empty: no colours\n"
                     "  MENU_COLORS        16: the terminal's own 16 colours instead of the PC's\n"
                     "                     (256, 24bit: those forms of the PC's)\n"
                     "  COLORTERM          truecolor or 24bit: the PC's colours in 24-bit colour\n"
                     "  TERM               the terminal's type (its terminfo entry)\n"
                     "  TERMINFO, TERMINFO_DIRS\n"
                     "                     where terminfo entries are looked for first\n"
                     "  LC_ALL, LC_CTYPE, LANG\n"
                     "                     the first set and not empty: UTF-8 glyphs when it\n"
                     "                     names UTF-8, else the terminal's line-drawing set\n");
}

int16_t programHostMain(int16_t argc, char **argv, const HostStart *host)
{
    const char *first = argc > 1 ? argv[1] : 0;
    if (host->shellConventions && first != 0 && same(first, "-c")) {
        writeText(2, host->name);
        writeText(2, ": not a command interpreter: choose a command from the menu\n");
        return 1;
    }
    if (host->login) {
        char *words[] = {argv[0], (char *)host->loginMenuFile, 0};
        return programMain(2, words);
    }
    if (first != 0 && same(first, "--help")) {
        writeHelp(host);
        return 0;
    }
    if (first != 0 && same(first, "--version")) {
        writeText(1, host->name);
        writeText(1, " ");
        writeText(1, host->version);
        writeText(1, "\n");
        return 0;
    }
    if (first != 0 && same(first, "--check"))
        return checkMenuFile(argc > 2 ? argv[2] : "vt7100.dat");
    return programMain(argc, argv);
}
