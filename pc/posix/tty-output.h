// The output buffer: what the terminal is sent is gathered here and handed to a sink
// (the terminal's write, or a test's record) when it is full or flushed, so that a burst
// of drawing costs one write. The renderer and the device's own sequences share it.
#ifndef PC_POSIX_TTY_OUTPUT_H
#define PC_POSIX_TTY_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

// A growing run of bytes in a buffer of outputCapacity bytes that its owner provides; when
// it is full, sink takes what it holds.
enum { outputCapacity = 16384 };
struct Output {
    uint8_t *data;
    size_t length;
    void (*sink)(void *context, const uint8_t *bytes, size_t length);
    void *context;
};

void outputInit(Output *out, uint8_t *buffer, void (*sink)(void *, const uint8_t *, size_t),
                void *context);
void outputBytes(Output *out, const void *bytes, size_t length);
void outputText(Output *out, const char *text);
// Hands everything held to the sink.
void outputFlush(Output *out);

enum { decimalDigits = 12 };
// value in decimal at the end of digits; returns where it starts.
int formatDecimal(unsigned value, char (&digits)[decimalDigits]);

#endif
