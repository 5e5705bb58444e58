// Reading a text file as a text-mode stream: a carriage return directly before a line
// feed is dropped, the byte 1Ah (Ctrl-Z) ends the file, and a read error counts as the
// end of the file. Stands on the raw file services of pc.h.
// Two readers give this interface: textfile.cpp, the PC's (one byte a character), which
// DOS links, and hosttext.cpp (see hosttext.h), which the host layers link.
#ifndef PC_COMMON_TEXTFILE_H
#define PC_COMMON_TEXTFILE_H

#include <stdint.h>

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

// The line loop of every reader of this header: characters from next (negative at the
// end) until a line feed, which is stored, or until limit are stored; then a 0 byte.
// Returns the number stored.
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

#endif
