// Text at the boundary to the system's UTF-16: paths, command lines and the environment.
//
// Paths and environment names are UTF-8 where they are valid UTF-8 (the command line's
// words and the environment's values are given to the program in UTF-8), else code page
// 437. Environment names are matched as Windows matches them, without regard to case
// (the system itself names the interpreter "ComSpec").
#ifndef PC_WIN32_TEXT_H
#define PC_WIN32_TEXT_H

#include <windows.h>
#include <stdint.h>

enum { longestValue = 32767 };   // the longest environment value Windows keeps

// length bytes into out (capacity units with the 0): UTF-8 where they are valid UTF-8,
// else code page 437 byte for byte. The units written, without the 0.
int toWide(const char *text, int length, WCHAR *out, int capacity);
// Code page 437 alone: ASCII stays ASCII (a tab is a tab in a command), the bytes above
// it are the code page's characters.
int cp437ToWide(const char *text, int length, WCHAR *out, int capacity);
// A 0-terminated text by toWide, in a buffer of this module's that the next call reuses.
const WCHAR *wideOf(const char *text);

// sysGetEnv of pc/pc.h: the value in UTF-8.
int32_t environmentValue(const char *name, char *buffer, uint32_t size);

#endif
