// The program's words: the command line split as the C runtime splits it, each word
// given to the program in UTF-8.
#ifndef PC_WIN32_WORDS_H
#define PC_WIN32_WORDS_H

#include <windows.h>

enum { mostWords = 64 };

// The words of line into argumentVector (0-terminated, at most mostWords); their count.
int splitCommandLine(const WCHAR *line);
extern char *argumentVector[mostWords + 1];

#endif
