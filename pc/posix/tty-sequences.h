// The sequences this layer sends in its own words rather than a capability's: the compact
// ECMA-48 forms where the profile says the terminal takes them (compactSgr,
// compactCursor, compactLineSet), the parts of a capability that say more than asked
// (sendCapPart), and the fallbacks where an entry has no capability for a question the
// layer must ask. Every other sequence is the profile's (tty-profile.h: an entry's
// capability, or the built-in table of a terminal without one). "Where is X sent?" is a
// search for its name here.
#ifndef PC_POSIX_TTY_SEQUENCES_H
#define PC_POSIX_TTY_SEQUENCES_H

// The control sequence introducer: ESC [ parameters final.
inline constexpr char escCsi[] = "\x1b[";
// SGR: every attribute and colour back to the terminal's default; the same opening a
// pen's parameters (its reset of its own).
inline constexpr char escSgrReset[] = "\x1b[0m";
inline constexpr char escSgrResetThen[] = "\x1b[0;";
// G0 designated the DEC line-drawing set, and back to ASCII.
inline constexpr char escLineSetOn[] = "\x1b(0";
inline constexpr char escLineSetOff[] = "\x1b(B";
// DECTCEM: the cursor shown or hidden (xterm's cnorm and civis say more: blinking).
inline constexpr char escCursorShow[] = "\x1b[?25h";
inline constexpr char escCursorHide[] = "\x1b[?25l";
// One cell back and a blank inserted there (CUB, ICH).
inline constexpr char escBackAndInsert[] = "\x1b[D\x1b[@";
// The mouse as xterm reports it, and every terminal that follows it: presses and
// releases (1000) in the SGR form (1006), whose numbers have no limit of 223 and which
// no byte of the report can be taken for a key. Off in the reverse order.
inline constexpr char escMouseReportsOn[] = "\x1b[?1000h\x1b[?1006h";
inline constexpr char escMouseReportsOff[] = "\x1b[?1006l\x1b[?1000l";
// The Linux console's question (tty-console.h): the cursor to column 20 (HPA), the
// cursor position asked (DSR 6), one or two cells erased (ECH), the start of the row.
inline constexpr char escColumn20[] = "\x1b[20G";
inline constexpr char escAskPosition[] = "\x1b[6n";
inline constexpr char escEraseCell[] = "\x1b[X";
inline constexpr char escEraseTwoCells[] = "\x1b[2X";
inline constexpr char escRowStart[] = "\r";
// The end position below the terminal's last row: CR LF scrolls it up a row.
inline constexpr char escNewLine[] = "\r\n";

#endif
