// The PC's reader of text files (the contract in pc.h): one byte a character, in
// reads of the raw file service. DOS and the in-memory PC link it; the host layers link
// pc/host/hosttext.cpp instead.
#include "../pc.h"

bool textOpen(TextFile *file, const char *path)
{
    file->position = 0;
    file->filled = 0;
    file->ended = 0;
    file->handle = fileOpenRead(path);
    return file->handle >= 0;
}

void textClose(TextFile *file)
{
    if (file->handle >= 0)
        fileClose(file->handle);
    file->handle = -1;
}

// The next raw byte, or -1 at the end (or after an error).
static int rawByte(TextFile *file)
{
    if (file->ended)
        return -1;
    if (file->position == file->filled) {
        int32_t got = fileReadRaw(file->handle, file->buffer, sizeof file->buffer);
        if (got <= 0) {
            file->ended = 1;
            return -1;
        }
        file->position = 0;
        file->filled = (uint16_t)got;
    }
    return file->buffer[file->position++];
}

static void unreadByte(TextFile *file)
{
    --file->position;
}

static int textByte(TextFile *file)
{
    int c = rawByte(file);
    if (c == 0x1A) {
        file->ended = 1;
        return -1;
    }
    if (c == '\r') {
        int next = rawByte(file);
        if (next == '\n')
            return '\n';
        if (next >= 0)
            unreadByte(file);   // the buffer still holds it: rawByte just returned it
    }
    return c;
}

int16_t textReadLine(TextFile *file, char *line, int16_t size)
{
    if (size <= 0)
        return 0;
    return textStoreLine(textByte, file, line, (int16_t)(size - 1));
}
