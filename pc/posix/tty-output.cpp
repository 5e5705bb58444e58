/*
 * Bytes gather in the owner's buffer and leave only through outputFlush, which outputBytes calls
 * when more arrive at a full buffer; the last ones wait for the caller's flush.
 */
#include "tty-output.h"

void outputInit(Output *out, uint8_t *buffer, void (*sink)(void *, const uint8_t *, size_t),
                void *context)
{
    out->data = buffer;
    out->length = 0;
    out->sink = sink;
    out->context = context;
}

void outputFlush(Output *out)
{
    // Without a sink the bytes are dropped, but length still returns to 0, or outputBytes would
    // never find room.
    if (out->length > 0 && out->sink)
        out->sink(out->context, out->data, out->length);
    out->length = 0;
}

void outputBytes(Output *out, const void *bytes, size_t length)
{
    const uint8_t *from = (const uint8_t *)bytes;
    while (length > 0) {
        if (out->length == outputCapacity)
            outputFlush(out);
        size_t room = outputCapacity - out->length;
        size_t n = length < room ? length : room;
        for (size_t i = 0; i < n; ++i)
            out->data[out->length + i] = from[i];
        out->length += n;
        from += n;
        length -= n;
    }
}

void outputText(Output *out, const char *text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    outputBytes(out, text, n);
}

int formatDecimal(unsigned value, char (&digits)[decimalDigits])
{
    int at = decimalDigits;
    // Lowest digit first, from the end: 407 fills 11, 10, 9 and returns 9, with no terminating
    // zero; 0 still gives one digit.
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return at;
}
