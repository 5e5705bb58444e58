// The command line's words (words.h), by the rules the C runtime splits it with: blanks
// separate, quotes group, 2n backslashes before a quote give n and the quote acts,
// 2n + 1 give n and a literal quote. The program's name has simpler rules: up to the
// closing quote or a blank.
#include "words.h"

char *argumentVector[mostWords + 1];

namespace {

enum { longestWord = 32000 };

struct Words {
    char bytes[3 * 32768];      // the words in UTF-8, one after the other
    WCHAR word[32768];          // the word being split
} words;

bool isBlank(WCHAR c)
{
    return c == L' ' || c == L'\t';
}

// The program's name at p into words.word; p after it.
int programWord(const WCHAR *&p)
{
    int length = 0;
    if (*p == L'"') {
        ++p;
        while (*p != 0 && *p != L'"')
            words.word[length++] = *p++;
        if (*p == L'"')
            ++p;
    } else {
        while (*p != 0 && !isBlank(*p))
            words.word[length++] = *p++;
    }
    return length;
}

// Any later word at p into words.word; p after it.
int argumentWord(const WCHAR *&p)
{
    WCHAR *word = words.word;
    int length = 0;
    bool quoted = false;
    while (*p != 0 && (quoted || !isBlank(*p))) {
        int slashes = 0;
        while (*p == L'\\') {
            ++slashes;
            ++p;
        }
        if (*p == L'"') {
            for (int i = 0; i < slashes / 2; ++i)
                word[length++] = L'\\';
            if (slashes % 2 == 1) {
                word[length++] = L'"';
                ++p;
            } else if (quoted && p[1] == L'"') {
                word[length++] = L'"';
                p += 2;
            } else {
                quoted = !quoted;
                ++p;
            }
        } else {
            for (int i = 0; i < slashes; ++i)
                word[length++] = L'\\';
            if (*p != 0 && (quoted || !isBlank(*p)))
                word[length++] = *p++;
        }
        if (length > longestWord)
            break;
    }
    return length;
}

} // namespace

int splitCommandLine(const WCHAR *line)
{
    int argc = 0;
    char *out = words.bytes;
    char *end = words.bytes + sizeof words.bytes;
    const WCHAR *p = line;
    for (;;) {
        while (isBlank(*p))
            ++p;
        if (*p == 0 || argc == mostWords)
            break;
        int length = argc == 0 ? programWord(p) : argumentWord(p);
        int room = (int)(end - out) - 1;
        int n = length == 0 ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, words.word, length, out, room, 0, 0);
        out[n] = 0;
        argumentVector[argc++] = out;
        out += n + 1;
        if (end - out < 4)
            break;
    }
    argumentVector[argc] = 0;
    return argc;
}
