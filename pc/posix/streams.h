// The standard streams: where what the programs write to standard output and error goes,
// and standard input when it is not the terminal.
#ifndef PC_POSIX_STREAMS_H
#define PC_POSIX_STREAMS_H

#include <stddef.h>
#include <stdint.h>

struct Streams {
    bool isScreen[3];       // standard input, output, error are this terminal
    bool wasOpen[3];
    int error[3];           // the first error of a write to standard output / error
    // Text of standard error that went onto the screen, written again plainly at the end
    // when part of it fell outside a terminal smaller than the screen.
    char errorText[512];
    size_t errorTextLength;
    bool errorTextHidden;
    // Text went to the terminal as it stands (before the first draw) without a line end:
    // the end adds one, as the PC's command interpreter starts its prompt on a line of
    // its own.
    bool lineOpen;
};

extern Streams streams;

// Which standard streams are open and which are the terminal (after openTerminal).
void lookAtStreams();
// Text to standard output (1) or error (2).
void streamWrite(int16_t stream, const char *text, uint16_t length);
// One byte of standard input when it is not the terminal; Ctrl-Z (0x1A) at its end.
uint8_t streamReadByte();
// What the end owes the streams: a line end, a message that did not fit, a failed write.
void streamsAtEnd();

#endif
