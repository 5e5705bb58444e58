// The PC services that menu and notice ask of the machine.
//
// Every program module is written against this header alone (plus the compiler's
// freestanding headers). Four implementations exist, chosen at link time:
//   pc/posix  a terminal emulating the 80 x 25 colour text screen
//   pc/dos    the real BIOS and DOS interrupts, in a flat .COM image
//   pc/win32  the Windows console, whose cells and key events are the PC's
//   pc/sim    an in-memory PC for the tests
// What the host layers (POSIX, Windows; the in-memory PC takes the screen model) share
// is in pc/host: the screen model, their side of the character set (see "the character
// boundary" below), the video services with the pacer (hostservices.h), the menu file's
// reader, the settings they read alike and the data area's stack measure. The PC's own
// reader of text files is DOS's (pc/dos/textfile.cpp), which the in-memory PC links too.
// The programs' own library above these services (drawing, the heap) is in lib/.
//
// Values that are 16 bits wide on the PC are 16 bits wide here; int is 32 bits everywhere.
#ifndef PC_PC_H
#define PC_PC_H

#include <stddef.h>
#include <stdint.h>

// ---------------------------------------------------------------- video, interrupt 10h
// All on display page 0. Rows, columns, characters and attributes are the low 8 bits
// of what the caller had; the screen is 25 rows by 80 columns of code page 437 cells.
// On a terminal or a console every write would show at once; the one pattern that is
// slowed down to a visible speed is a reveal: a blank of the whole screen (06h, AL = 0,
// 0,0 to 24,79), then single cells (09h, CX = 1) in scattered order, until a write of
// CX > 1 or a key read (pc/host/pacer.h, shared by the host layers; a test holds the
// title screen to it).

void videoSetCursor(uint8_t row, uint8_t column);              // 02h: DH row, DL column
void videoReadCursor(uint8_t *row, uint8_t *column);           // 03h: DH row, DL column
// 06h: AL lines (0 blanks the window), BH attribute, CH/CL top left, DH/DL bottom right.
void videoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right);
// 09h: AL character, BL attribute, CX count, from the cursor on; the cursor stays.
void videoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count);
void videoSetBorder(uint8_t color);                            // 0Bh, BH = 0: BL colour

// ---------------------------------------------------------------- keyboard, interrupt 16h
uint16_t keyboardRead(void);   // 00h: waits; scan code in the high byte, ASCII in the low
// 01h: true (ZF clear) when a key is waiting, its code in *key; the key stays to be read.
bool keyboardPeek(uint16_t *key);

// ---------------------------------------------------------------- mouse, interrupt 33h
// Positions are the driver's in text mode: x = column * 8, y = row * 8. Buttons: bit 0
// left, bit 1 right, bit 2 middle. A layer without a mouse answers 00h with 0 and the
// programs ask nothing more of it. On a terminal the mouse reports only while the
// pointer is shown, and never while the terminal is lent.
uint16_t mouseReset(void);            // 00h: the number of buttons, 0 when there is no mouse
void mouseShowPointer(void);          // 01h
void mouseHidePointer(void);          // 02h
// 03h: the buttons down now (BL) and the wheel's movement since the last call (BH, signed:
// positive towards the user), the pointer's position in *x, *y.
uint16_t mouseReadState(uint16_t *x, uint16_t *y);
// 05h: the presses of button (0 left, 1 right, 2 middle) since the last call, the
// position of the last of them in *x, *y.
uint16_t mousePressInfo(uint16_t button, uint16_t *x, uint16_t *y);
// 11h (the wheel extension): true when 03h reports the wheel.
bool mouseWheelPresent(void);

// ---------------------------------------------------------------- DOS, interrupt 21h
// 2Ch: CH hours, CL minutes, DH seconds, DL hundredths.
void dosGetTime(uint16_t *cx, uint16_t *dx);

// 1Ah + 4Eh with attribute mask 0xFF: true when a directory entry of that name exists,
// of whatever kind (file, hidden, system, directory). Where files have owners (POSIX),
// an entry that another user could have written is not there for this test, and the
// following fileOpenRead of the same path opens the very file that was judged.
bool dosPathExists(const char *path);

// 08h: one character from standard input, no echo; Ctrl-C ends the program the way
// the system's break handling does. An extended key gives 0, then its scan code.
uint8_t dosReadCharNoEcho(void);

// 0Bh: true when a character is waiting for 08h.
bool dosInputReady(void);

// Interrupt 28h and 2Fh AX = 1680h: the program has nothing to do until a key or a mouse
// event comes; DOS and a multitasker give the time to others. A host layer waits for
// its input (a byte of the terminal, a console event) or one of its own timers.
void sysIdle(void);

// 48h with BX = 0xFFF0 refused: the largest free block in paragraphs.
uint16_t dosLargestFreeBlock(void);

// 37h, AL = 0: the switch character ('/' on DOS, '-' on POSIX).
char dosSwitchChar(void);

// 4B00h: load and run the program at path (0-terminated) with the DOS command tail
// (count byte, the characters, carriage return) and a copy of the environment; waits
// for it to end. Returns 0 when it was started and has ended, else the error code (> 0).
int16_t dosExec(const char *path, const uint8_t *commandTail);

// The interpreter to use when the environment names none: 0 where there is no such
// default (DOS), "/bin/sh" on POSIX.
const char *sysDefaultInterpreter(void);

// The value of an environment variable, looked up by exact, case-sensitive name.
// Copies at most size - 1 characters and a 0 byte into buffer (nothing when size is 0)
// and returns the whole length of the value, or -1 when the variable is not set.
int32_t sysGetEnv(const char *name, char *buffer, uint32_t size);

// How a list of directories (PATH) is separated and how a directory is joined to a
// name: ';' and '\\' on DOS, ':' and '/' on POSIX.
char sysPathListSeparator(void);
char sysDirectorySeparator(void);

// Raw file access, read only. open gives a handle >= 0 or -1; read gives the number
// of bytes read, 0 at the end, -1 on an error.
int16_t fileOpenRead(const char *path);
int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size);
void fileClose(int16_t handle);

// ---------------------------------------------------------------- text files
// The menu file is read as a text-mode stream, by one contract that the programs and
// both readers keep: pc/dos/textfile.cpp, the PC's (one byte a character), which DOS and
// the in-memory PC link, and pc/host/hosttext.cpp, the host layers' (the character
// boundary below).
// - A program makes at most textReadCount reads of a file, each of at most
//   textLineLength characters and a terminator; what lies beyond is never read.
// - A line ends at a line feed, which is stored; a longer line is served as several
//   reads. A carriage return directly before a line feed is dropped, the byte 1Ah
//   (Ctrl-Z) ends the file, a read error counts as the end of the file.
// - Blanks, tabs and line feeds (textIsBlank) are what a line is trimmed of.
enum { textReadCount = 15, textLineLength = 79 };

struct TextFile {
    int16_t handle;
    uint16_t position;
    uint16_t filled;
    uint8_t ended;
    uint8_t buffer[128];
};

// False when the file cannot be opened.
bool textOpen(TextFile *file, const char *path);
// Reads characters until a line feed (which is stored) or until size - 1 characters
// are stored, then a 0 byte. Returns the number of characters stored; 0 means the end
// of the file was reached before any character.
int16_t textReadLine(TextFile *file, char *line, int16_t size);
void textClose(TextFile *file);

static inline bool textIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// The line loop of both readers: characters from next (negative at the end) until a
// line feed, which is stored, or until limit are stored; then a 0 byte. Returns the
// number stored.
static inline int16_t textStoreLine(int (*next)(TextFile *), TextFile *file, char *line,
                                    int16_t limit)
{
    int16_t stored = 0;
    while (stored < limit) {
        int c = next(file);
        if (c < 0)
            break;
        line[stored++] = (char)c;
        if (c == '\n')
            break;
    }
    line[stored] = 0;
    return stored;
}

// Writes to a standard stream: 1 standard output, 2 standard error. The text goes out
// as the platform's text streams give it (on DOS a line feed becomes CR LF). When the
// stream is the screen, the characters appear at the cursor in the cells' attributes.
void sysWrite(int16_t stream, const char *text, uint16_t length);

// Ends the program with an exit status; open files are closed, the screen is left as
// it is and the terminal (where there is one) is handed back in order.
[[noreturn]] void sysExit(uint8_t status);

// ---------------------------------------------------------------- the character boundary
// Inside, text is the PC's: one code page 437 byte per cell, and the program modules see
// nothing else. Every host layer but DOS is the boundary to the host's character set,
// UTF-8, by one rule (pc/host/charset.h and pc/host/hosttext.h, linked by each):
// - A menu file is read (textOpen, textReadLine above) with the host's reader,
//   pc/host/hosttext.cpp, which decides per file: when the part that the reads
//   take is valid UTF-8 (a byte order mark at its start skipped) and no two of its lines
//   would look alike as commands with other bytes, each character is one cell, its glyph
//   or a one-cell stand-in, so that every limit counts characters; otherwise the file is
//   code page 437, byte for byte, as on DOS.
// - dosExec runs a line that came from such a file with the file's own bytes
//   (hostTextOriginal): the interpreter never sees a stand-in or a CP437 byte.
// - sysWrite to a stream that is the screen shows a text that is valid UTF-8 one cell a
//   character, any other text byte by byte; a redirected stream gets the bytes unchanged.
// - The cells are shown in the host's glyphs; no byte ever reaches a terminal as a control.
// What a layer keeps to run the commands with their bytes lives in the layer, bounded,
// never in the programs' data area.

// ---------------------------------------------------------------- the data area
// The heap and the stack share one bounded area: on DOS the program's segment, with its
// static data; on the host layers the 12 KB data area (pc/host/dataarea.h), in which the
// stack is only counted. The programs' heap (lib/heap.h) grows up from sysHeapBase();
// sysStackPosition() is where the stack stands now, in the same address space. Both are
// plain addresses.
uintptr_t sysHeapBase(void);
uintptr_t sysStackPosition(void);

// ---------------------------------------------------------------- the program
// Each program defines this; the platform's entry calls it with the command-line
// words (argv[0] is the program's name, possibly empty) and exits with its result.
int16_t programMain(int16_t argc, char **argv);

// ---------------------------------------------------------------- the host's command line
// Host layers (POSIX, Windows) only: the DOS images have none of this. A host layer
// starts a program here rather than at programMain; each program's host start reads
// what users of the host expect of a command line, then calls programMain.
struct HostStart {
    // POSIX: whatever takes the program for a shell starts it as NAME -c COMMAND.
    bool shellConventions;
    // POSIX: started as a login shell (argv[0] began with '-'). The search's existence
    // test (dosPathExists) then lets loginMenuFile through and nothing else.
    bool login;
    // The menu file of a login, a system place fixed when the program was built; 0 where
    // there is none (Windows).
    const char *loginMenuFile;
    const char *name;      // the program's name for its messages: "menu"
    const char *version;   // "1.0.0"
};
int16_t programHostMain(int16_t argc, char **argv, const HostStart *host);

// The character set that the host's reader chose for the file it opened last, for a
// check of the file (the menu's --check): 0 UTF-8, 1 code page 437 since the part read
// is not UTF-8, 2 code page 437 since two of its lines would look alike as UTF-8.
enum { hostTextUtf8, hostTextNotUtf8, hostTextLinesAlike };
uint8_t hostTextCharset(void);
// After the part that the menu reads: the rest of the file, line by line as textReadLine
// reads a code page 437 file (byte for byte), for a check of what is never read. 0 at
// the end.
int16_t hostTextReadPast(TextFile *file, char *line, int16_t size);
// The Unicode code point of a cell's code page 437 glyph, for a report in UTF-8.
uint16_t hostTextGlyph(uint8_t cell);

#endif
