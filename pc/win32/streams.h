// The standard streams: where what the programs write to standard output and error goes,
// and standard input when it is not the console.
//
// When output or error is the console and the program has drawn, what it writes there is
// the PC's teletype output on the screen, at the cursor, in the cells' attributes (the
// "-" figure, the fatal messages). Before the first draw it is written to the console as
// it stands, one cell a character of a text in UTF-8, else each byte its glyph.
// Redirected, a stream gets the bytes, a line feed as CR LF as the platform's text
// streams give it.
#ifndef PC_WIN32_STREAMS_H
#define PC_WIN32_STREAMS_H

#include <stdint.h>

// Text to standard output (1) or error (2).
void streamWrite(int16_t stream, const char *text, uint16_t length);
// Standard input is the console (or there is none): keys are read from the console.
bool inputIsConsole();
// One byte of standard input when it is not the console, so that the rest stays for
// the next reader; false at its end (where DOS gives Ctrl-Z).
bool streamReadByte(uint8_t *byte);

#endif
