// The menu file as a host layer (POSIX, Windows) reads it: the text-mode reader of
// pc.h, under its contract, with the host's character set. DOS and the in-memory PC link
// the PC's reader, pc/dos/textfile.cpp, instead; the two are never linked together.
//
// The choice is made per file, at textOpen. The reader takes in as much of the file as
// a program's reads can take (textReadCount reads of at most textLineLength characters:
// the part after that is never read) and looks at it:
// - When that part is valid UTF-8 (pure ASCII is; a byte order mark at the very start is
//   skipped, elsewhere it is a character like any other), each read gives characters:
//   at most 79 and a terminator, a line feed ending it, each character one code page 437
//   byte (cp437CellOf of charset.h). So every limit of the menu file counts characters,
//   and a long line is cut between two characters.
// - Otherwise, and also when two of the pieces that the reads give would be alike on the
//   screen as commands (trimmed) yet differ in their bytes (`echo €` and `echo ¤` both show
//   `echo ?`), the file is code page 437, byte for byte, as on DOS: a choice between two
//   such commands could not be told apart when it is run.
// Text mode as on the PC either way: a carriage return before a line feed is dropped,
// Ctrl-Z (1Ah) ends the file, a read error counts as its end.
//
// A file read as UTF-8 is served in reads of at most 79 characters (size 80, as the menu
// reads); a larger size still gets at most 79. Its part stays in the layer (outside the
// programs' data area) after textClose, until the next textOpen, so that a command taken
// from it runs with the file's own bytes (hostTextOriginal).
#ifndef PC_HOST_HOSTTEXT_H
#define PC_HOST_HOSTTEXT_H

#include "../pc.h"

// The file's own bytes for a command text made from a piece that a read served from a
// file read as UTF-8: the piece cut at its first 0 byte, trimmed of blanks, tabs and line
// feeds at both ends, and cut at its first carriage return, as the loader and the command
// tail make it. For any other text (a file read as code page 437, no file) the text
// itself. The result is 0-terminated and lasts until the next call or textOpen.
const char *hostTextOriginal(const char *command);

// The reader's record, [*start, *end), and whether nothing in it is needed any more: no
// file open, and no command that needs the file's own bytes (a file read as code page
// 437, or one whose every command is byte for byte what the screen shows). A layer may
// then give its pages back to the system: zeroed, the record reads as no file read.
bool hostTextDisposable(uintptr_t *start, uintptr_t *end);

#endif
