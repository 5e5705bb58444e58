// The host's reader of the menu file (see hosttext.h).
#include "hosttext.h"

#include "../pc.h"
#include "../../lib/bytes.h"
#include "charset.h"
#include "dataarea.h"

enum {
    readsKept = textReadCount,          // the reads a program makes of its file
    charactersPerRead = textLineLength, // each at most this many and a terminator
    bytesPerCharacter = 4,     // the longest UTF-8 character
    byteOrderMarkLength = 3,
    // Read as the PC's reader reads, so that a file that changes while it is read (a
    // pipe, a file cut short) gives the same lines.
    readSize = 128,
    // A piece takes at most 79 characters of 4 bytes (one that ends in CR LF takes
    // fewer); one byte more tells a carriage return at the very end from a CR LF. Whole
    // reads of readSize fill it.
    keptNeeded = byteOrderMarkLength + readsKept * charactersPerRead * bytesPerCharacter + 1,
    keptCapacity = (keptNeeded + readSize - 1) / readSize * readSize,
    endOfFile = 0x1A
};

// The one file being read, and what stays of it for the commands. The bytes come last:
// a file fills them from the front, so the fields and a short file's bytes share a page
// and the rest of the buffer is never touched.
struct alignas(recordAlignment) HostText {
    uint16_t filled;
    uint16_t at;                   // the next byte to serve
    uint16_t servedEnd;            // UTF-8: the end of the last piece
    bool sourceEnded;
    bool utf8;
    uint8_t charset;               // hostTextCharset
    uint8_t pieceCount;            // UTF-8: the pieces, back to back from the first
    uint16_t pieceStart[readsKept];
    uint16_t pieceEnd[readsKept];
    char original[charactersPerRead * bytesPerCharacter + 1];
    uint8_t bytes[keptCapacity];   // the file from its start; a window for a CP437 file
};

// Pages of its own, so that the small state of the programs shares none with it, and
// once the record is disposable (hostTextDisposable) all of it can go back to the system
// with the layer's blocks.
PC_LATE_RECORD static HostText host;

// Apart from the record, so that a command whose bytes are its cells looks at none of the
// record's pages once they have gone back (each look would map a page again): a file is
// open, or a command needs the file's own bytes.
static bool recordNeeded;

// Makes bytes[index] available when the file has it. Only a CP437 file's window slides
// (pcTextByte); the part of a UTF-8 file fits in the capacity.
static bool have(TextFile *file, uint16_t index)
{
    while (index >= host.filled) {
        if (host.sourceEnded || host.filled == keptCapacity)
            return false;
        uint16_t room = (uint16_t)(keptCapacity - host.filled);
        int32_t got = fileReadRaw(file->handle, host.bytes + host.filled,
                                  room < readSize ? room : (uint16_t)readSize);
        if (got <= 0) {
            host.sourceEnded = true;
            return false;
        }
        host.filled = (uint16_t)(host.filled + got);
    }
    return true;
}

// ---------------------------------------------------------------- code page 437

// The next byte of a CP437 file in text mode, or -1 at its end. The bytes served go
// whenever fewer than the two that a CR LF needs are left in the window.
static int pcTextByte(TextFile *file)
{
    if (host.at > 0 && host.filled - host.at < 2) {
        uint16_t left = (uint16_t)(host.filled - host.at);
        copyBytes(host.bytes, host.bytes + host.at, left);
        host.filled = left;
        host.at = 0;
    }
    if (!have(file, host.at) || host.bytes[host.at] == endOfFile)
        return -1;
    uint8_t c = host.bytes[host.at++];
    if (c == '\r' && have(file, host.at) && host.bytes[host.at] == '\n') {
        ++host.at;
        return '\n';
    }
    return c;
}

// ---------------------------------------------------------------- UTF-8

// The character at bytes[index] of the part read as UTF-8, as one cell, and the bytes it
// takes; a CR LF is one line feed. end is where its piece ends.
static uint8_t cellAt(uint16_t index, uint16_t end, uint16_t *length)
{
    if (host.bytes[index] == '\r' && index + 1 < end && host.bytes[index + 1] == '\n') {
        *length = 2;
        return '\n';
    }
    size_t taken;
    uint8_t cell = cp437CellAt(host.bytes + index, end - index, true, &taken);
    *length = (uint16_t)taken;
    return cell;
}

// Cuts the part that the reads can take into their pieces; false when it is not UTF-8.
static bool findPieces(TextFile *file)
{
    uint16_t scan = 0;
    if (have(file, 2) && host.bytes[0] == 0xEF && host.bytes[1] == 0xBB && host.bytes[2] == 0xBF)
        scan = byteOrderMarkLength;
    bool ended = false;
    while (!ended && host.pieceCount < readsKept) {
        uint16_t start = scan;
        int characters = 0;
        while (characters < charactersPerRead) {
            if (!have(file, scan) || host.bytes[scan] == endOfFile) {
                ended = true;
                break;
            }
            uint16_t length;
            if (host.bytes[scan] == '\r' && have(file, (uint16_t)(scan + 1)) &&
                host.bytes[scan + 1] == '\n') {
                length = 2;
            } else {
                have(file, (uint16_t)(scan + bytesPerCharacter - 1));
                uint32_t point;
                int n = utf8Decode(host.bytes + scan, (size_t)(host.filled - scan), &point);
                if (n <= 0)
                    return false;   // not a character, or one cut off by the file's end
                length = (uint16_t)n;
            }
            scan = (uint16_t)(scan + length);
            ++characters;
            if (host.bytes[scan - 1] == '\n')
                break;
        }
        if (characters > 0) {
            host.pieceStart[host.pieceCount] = start;
            host.pieceEnd[host.pieceCount] = scan;
            ++host.pieceCount;
        }
    }
    return true;
}

// A piece as the command that the loader and the command tail make of it: cut at its
// first 0 byte, trimmed, cut at its first carriage return. from and to are where those
// cells lie in the file's bytes.
struct PieceCommand {
    uint8_t cells[charactersPerRead];
    uint16_t length;
    uint16_t from, to;
};

static void commandOf(uint8_t piece, PieceCommand *command)
{
    uint16_t offsets[charactersPerRead + 1];
    uint16_t end = host.pieceEnd[piece];
    uint16_t at = host.pieceStart[piece];
    uint16_t count = 0;
    while (at < end && count < charactersPerRead) {
        uint16_t length;
        uint8_t cell = cellAt(at, end, &length);
        if (cell == 0)
            break;
        command->cells[count] = cell;
        offsets[count++] = at;
        at = (uint16_t)(at + length);
    }
    offsets[count] = at;
    uint16_t first = 0, last = count;
    while (first < last && textIsBlank((char)command->cells[first]))
        ++first;
    while (last > first && textIsBlank((char)command->cells[last - 1]))
        --last;
    for (uint16_t k = first; k < last; ++k)
        if (command->cells[k] == '\r') {
            last = k;
            break;
        }
    command->length = (uint16_t)(last - first);
    copyBytes(command->cells, command->cells + first, command->length);
    command->from = offsets[first];
    command->to = offsets[last];
}

static bool sameBytes(const void *a, const void *b, size_t count)
{
    const uint8_t *x = (const uint8_t *)a, *y = (const uint8_t *)b;
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// Two pieces alike on the screen as commands but with bytes of their own.
static bool piecesAmbiguous(void)
{
    PieceCommand a, b;
    for (uint8_t i = 0; i < host.pieceCount; ++i) {
        commandOf(i, &a);
        for (uint8_t j = (uint8_t)(i + 1); j < host.pieceCount; ++j) {
            commandOf(j, &b);
            if (a.length != b.length || !sameBytes(a.cells, b.cells, a.length))
                continue;
            uint16_t bytes = (uint16_t)(a.to - a.from);
            if (bytes != b.to - b.from ||
                !sameBytes(host.bytes + a.from, host.bytes + b.from, bytes))
                return true;
        }
    }
    return false;
}

// A piece whose command is not byte for byte its cells (a character beyond ASCII): only
// then does a command need the file's own bytes after the file is closed.
static bool originalsDiffer(void)
{
    PieceCommand piece;
    for (uint8_t i = 0; i < host.pieceCount; ++i) {
        commandOf(i, &piece);
        if (piece.to - piece.from != piece.length ||
            !sameBytes(host.bytes + piece.from, piece.cells, piece.length))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- the reader

bool textOpen(TextFile *file, const char *path)
{
    // The bytes are not cleared: only what a file fills of them is ever touched, and so
    // kept in memory.
    recordNeeded = true;
    host.filled = 0;
    host.at = 0;
    host.servedEnd = 0;
    host.sourceEnded = false;
    host.utf8 = false;
    host.pieceCount = 0;
    file->position = 0;
    file->filled = 0;
    file->ended = 0;
    file->handle = fileOpenRead(path);
    if (file->handle < 0) {
        host.sourceEnded = true;
        return false;
    }
    bool valid = findPieces(file);
    host.utf8 = valid && !piecesAmbiguous();
    host.charset = host.utf8 ? hostTextUtf8 : valid ? hostTextLinesAlike : hostTextNotUtf8;
    if (host.utf8 && host.pieceCount > 0) {
        host.at = host.pieceStart[0];
        host.servedEnd = host.pieceEnd[host.pieceCount - 1];
    } else if (!host.utf8) {
        host.pieceCount = 0;
    }
    return true;
}

void textClose(TextFile *file)
{
    if (file->handle >= 0)
        fileClose(file->handle);
    file->handle = -1;
    recordNeeded = host.utf8 && originalsDiffer();
}

bool hostTextDisposable(uintptr_t *start, uintptr_t *end)
{
    *start = (uintptr_t)&host;
    *end = *start + sizeof host;
    return !recordNeeded;
}

// The next character of the part read as UTF-8, as its cell, or -1 past what is served.
static int utf8Cell(TextFile *)
{
    if (host.at >= host.servedEnd)
        return -1;
    uint16_t length;
    uint8_t cell = cellAt(host.at, host.servedEnd, &length);
    host.at = (uint16_t)(host.at + length);
    return cell;
}

int16_t textReadLine(TextFile *file, char *line, int16_t size)
{
    if (size <= 0)
        return 0;
    if (host.utf8) {
        int16_t limit = size - 1 < charactersPerRead ? (int16_t)(size - 1) : (int16_t)charactersPerRead;
        return textStoreLine(utf8Cell, file, line, limit);
    }
    return textStoreLine(pcTextByte, file, line, (int16_t)(size - 1));
}

uint16_t hostTextGlyph(uint8_t cell)
{
    return cp437CodePoint(cell);
}

uint8_t hostTextCharset(void)
{
    return host.charset;
}

int16_t hostTextReadPast(TextFile *file, char *line, int16_t size)
{
    if (size <= 0)
        return 0;
    if (host.utf8) {
        // Past the last piece the bytes are taken as they come; the pieces (and with them
        // the commands' own bytes) are given up.
        host.at = host.servedEnd;
        host.utf8 = false;
        host.pieceCount = 0;
        recordNeeded = true;
    }
    return textStoreLine(pcTextByte, file, line, (int16_t)(size - 1));
}

const char *hostTextOriginal(const char *command)
{
    // Every command the same as its bytes: the command itself (the bytes may be gone).
    if (!recordNeeded || !host.utf8)
        return command;
    size_t length = textLength(command);
    PieceCommand piece;
    for (uint8_t i = 0; i < host.pieceCount; ++i) {
        commandOf(i, &piece);
        if (piece.length != length || !sameBytes(piece.cells, command, length))
            continue;
        uint16_t bytes = (uint16_t)(piece.to - piece.from);
        copyBytes(host.original, host.bytes + piece.from, bytes);
        host.original[bytes] = 0;
        return host.original;
    }
    return command;
}
