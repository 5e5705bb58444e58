// libFuzzer target over the terminfo reader and the expander. Each input is taken as a
// compiled entry: parsed, and when it parses every lookup of a list of standard names
// and of each extended name it holds must stay inside its bytes and agree with itself,
// and every string found is expanded with a few parameter sets. Each input is also
// taken as a capability itself and expanded, so that the expander meets the whole
// language and not only strings that happen to sit in a valid entry.
//
// An expansion must either be refused or fit: never more than the room given, the
// bytes after its result untouched, the same result again when given just its room,
// and a refusal when given a byte less.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/posix/tty-terminfo.h"
#include "pc/posix/tty-tparm.h"

namespace {

void check(bool condition, const char *what, const char *detail = "")
{
    if (condition)
        return;
    std::fprintf(stderr, "terminfo fuzz: %s %s\n", what, detail);
    std::abort();
}

// Standard names from the first and the last slots of each kind, and those the
// terminal layer asks for.
const char *const standardNames[] = {
    "bw", "am", "xenl", "bce", "ccc", "msgr", "xon", "OTbs", "OTxr", "cols", "lines", "it",
    "colors", "pairs", "ncv", "U8", "OTkn", "OTug", "cbt", "bel", "cr", "csr", "clear", "el",
    "ed", "cup", "home", "civis", "cnorm", "cvvis", "smcup", "rmcup", "sgr0", "sgr", "smso",
    "rmso", "smul", "rmul", "rev", "bold", "blink", "dim", "smacs", "rmacs", "enacs", "acsc",
    "setaf", "setab", "setf", "setb", "op", "oc", "initc", "hpa", "vpa", "ech", "smam",
    "rmam", "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kcbt", "kf1", "kf63",
    "smkx", "rmkx", "box1", "memu", "meml", "OTGC", "Zz"};

const char *const extendedCandidates[] = {"Ss", "Se", "XM", "RGB", "Tc", "kDC5", "kmous",
                                          "Smulx", "U8", "Cs", "xm"};

const int parameterSets[][tparmMostParameters] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9},
    {24, 79, 255, 1000, 0x123456, 1, 0, 1, 0},
    {-1, 2147483647, -2147483647 - 1, 65536, 7, 0, 1, 1, 1},
};

char output[4096];

void checkExpansion(const char *capability, size_t length, const int *parameters, int count)
{
    std::memset(output, 0xA5, sizeof output);
    int n = tparmExpand(capability, length, parameters, count, output, sizeof output);
    check(n >= -1 && n <= (int)sizeof output, "expansion length out of range");
    if (n < 0)
        return;
    for (size_t i = (size_t)n; i < sizeof output; ++i)
        check((uint8_t)output[i] == 0xA5, "written past the result");
    static char again[sizeof output];
    int m = tparmExpand(capability, length, parameters, count, again, (size_t)n);
    check(m == n && std::memcmp(output, again, (size_t)n) == 0,
          "not the same result in just its room");
    if (n > 0)
        check(tparmExpand(capability, length, parameters, count, again, (size_t)n - 1) == -1,
              "a result larger than the room");
}

void checkAllExpansions(const char *capability, size_t length)
{
    for (const int *parameters : parameterSets)
        checkExpansion(capability, length, parameters, tparmMostParameters);
    checkExpansion(capability, length, parameterSets[1], 2);
    checkExpansion(capability, length, nullptr, 0);
    std::memset(output, 0xA5, sizeof output);
    int n = tparmPlain(capability, length, output, sizeof output);
    check(n >= -1 && (n < 0 || (size_t)n <= length), "plain capability grew");
}

bool inside(const TerminfoEntry &e, const void *p)
{
    return (const uint8_t *)p >= e.data && (const uint8_t *)p < e.data + e.length;
}

void checkName(const TerminfoEntry &e, const char *name)
{
    int flag = terminfoFlag(&e, name);
    check(flag == 0 || flag == 1, "flag neither 0 nor 1", name);
    check(terminfoNumber(&e, name) >= -1, "number below -1", name);
    size_t length = 99999;
    const char *value = terminfoString(&e, name, &length);
    if (!value) {
        check(length == 0, "length of an absent string", name);
        return;
    }
    check(inside(e, value) && inside(e, value + length), "string outside the entry", name);
    check(std::memchr(value, 0, length + 1) == value + length, "string length", name);
    check(terminfoString(&e, name) == value, "string looked up twice", name);
    checkAllExpansions(value, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkAllExpansions((const char *)data, size);

    TerminfoEntry e;
    if (!terminfoParse(data, size, &e)) {
        check(terminfoString(&e, "cup") == nullptr && terminfoNames(&e) == nullptr,
              "a rejected entry answers");
        return 0;
    }
    const char *names = terminfoNames(&e);
    check(inside(e, names) && std::memchr(names, 0, e.data + e.length - (const uint8_t *)names),
          "names line");
    for (const char *name : standardNames)
        checkName(e, name);
    for (const char *name : extendedCandidates)
        checkName(e, name);
    if (!e.extended)
        return 0;
    // Each extended capability by its own name: found as its kind.
    uint32_t count = e.extBooleanCount + e.extNumberCount + e.extStringCount;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *at = e.data + e.extNames + 2 * i;
        const char *name = (const char *)e.data + e.extNameTable + (at[0] | at[1] << 8);
        check(inside(e, name), "extended name outside the entry");
        checkName(e, name);
    }
    return 0;
}
