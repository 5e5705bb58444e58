// Terminfo's parameterised strings expanded into the bytes a terminal is sent.
//
// What tparm(3) and then tputs(3) together would give for a terminal with flow
// control, with integer parameters only: the % language of terminfo(5) (%% %c %d %o %x
// %X %s with flags, width and precision such as %02d %3d %:-5d, %p1-%p9, %P and %g
// with the variables A-Z and a-z, %'c' and %{nn} constants, %l, + - * / m & | ^ = > <
// A O ! ~, %i, and %? %t %e %; with else-if chains and nesting), then the padding
// ("$<5>", "$<2*/>", "$<1.5>") removed, never sent. The escapes of the source form are
// already decoded in the compiled one.
//
// Differences from the library that are on purpose: %s of a number (we never pass
// strings) prints nothing; %c of 0 gives the byte 0 (the output has a length, so the
// byte need not be changed to 0200 to survive); the variables A-Z live for one
// expansion, as a-z do, since nothing is shared between calls; a capability the library
// would expand by guessing is refused instead (an unknown %x, %p0, a parameter number
// of two digits, %' or %{ not closed, an unbalanced %?, stack overflow).
//
// No allocation, no globals, no locale, no C library.
#ifndef PC_POSIX_TTY_TPARM_H
#define PC_POSIX_TTY_TPARM_H

#include <stddef.h>

enum { tparmMostParameters = 9, tparmStackDepth = 20 };

// Expands capability[0 .. length-1] with parameters[0 .. count-1] (count 0 to 9; the
// others are 0). Division by zero gives 0; the stack holds tparmStackDepth values, a
// pop of the empty stack reads 0, a push onto the full one is an error. Returns the
// length written to out (not 0-terminated), or -1 when the capability is malformed or
// the result would not fit in capacity (nothing usable in out then).
int tparmExpand(const char *capability, size_t length, const int *parameters, int count,
                char *out, size_t capacity);

// The same for a capability sent without parameters (as tputs sends it, % not
// interpreted): the padding removed.
int tparmPlain(const char *capability, size_t length, char *out, size_t capacity);

// A capability as the terminal profile keeps it (0-terminated; 0 where the terminal has
// none): expanded with count parameters, or sent as it is with none. -1 for none.
int tparmString(const char *capability, const int *parameters, int count, char *out,
                size_t capacity);

#endif
