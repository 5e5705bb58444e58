// A capability is checked whole before anything runs: every directive must be one of
// the language's, every %? closed in the right order. The run that follows can then
// skip the branches not taken by walking the same directives, without meeting
// anything it does not know.
#include "pc/posix/tty-tparm.h"

#include <stdint.h>

namespace {

enum { deepestNesting = 16, variableCount = 52, widestField = 9999 };

struct Directive {
    char op;             // the character after % (after the format for a format)
    int argument;        // the parameter (0-8), the variable (0-51) or the constant
    // Of a format: the flags, the width and the precision (-1 none).
    bool left, plus, space, alternate, zeros;
    int width, precision;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The padding at s[at] ("$<" digits, a point and digits, "*" and "/" in any number,
// ">"); its length, or 0 when the bytes there are not padding and go out as they are.
size_t paddingAt(const char *s, size_t length, size_t at)
{
    size_t i = at;
    if (i + 1 >= length || s[i] != '$' || s[i + 1] != '<')
        return 0;
    i += 2;
    if (i >= length || !(isDigit(s[i]) || s[i] == '.'))
        return 0;
    while (i < length && isDigit(s[i]))
        ++i;
    if (i < length && s[i] == '.') {
        ++i;
        while (i < length && isDigit(s[i]))
            ++i;
    }
    while (i < length && (s[i] == '*' || s[i] == '/'))
        ++i;
    if (i >= length || s[i] != '>')
        return 0;
    return i + 1 - at;
}

// A decimal number at s[*at] of at most widestField.
bool fieldNumber(const char *s, size_t length, size_t *at, int *value)
{
    *value = 0;
    while (*at < length && isDigit(s[*at])) {
        *value = *value * 10 + (s[*at] - '0');
        if (*value > widestField)
            return false;
        ++*at;
    }
    return true;
}

// The format after %: [:]flags, width, .precision, then one of d o x X s c. A "-" or "+"
// flag needs the ":" before it, since without one they are the operators.
bool formatAt(const char *s, size_t length, size_t *at, Directive *d)
{
    size_t i = *at;
    bool colon = i < length && s[i] == ':';
    if (colon)
        ++i;
    for (; i < length; ++i) {
        char c = s[i];
        if (c == '-' && colon)
            d->left = true;
        else if (c == '+' && colon)
            d->plus = true;
        else if (c == '#')
            d->alternate = true;
        else if (c == ' ')
            d->space = true;
        else
            break;
    }
    if (i < length && s[i] == '0')
        d->zeros = true;
    if (!fieldNumber(s, length, &i, &d->width))
        return false;
    if (i < length && s[i] == '.') {
        ++i;
        if (!fieldNumber(s, length, &i, &d->precision))
            return false;
    }
    if (i >= length)
        return false;
    char conversion = s[i];
    if (conversion != 'd' && conversion != 'o' && conversion != 'x' && conversion != 'X' &&
        conversion != 's' && conversion != 'c')
        return false;
    d->op = conversion;
    *at = i + 1;
    return true;
}

// The directive whose % is at s[at - 1]: its end in *next; false for one the language
// does not have.
bool directiveAt(const char *s, size_t length, size_t at, Directive *d, size_t *next)
{
    Directive none = {0, 0, false, false, false, false, false, 0, -1};
    *d = none;
    if (at >= length)
        return false;
    char c = s[at];
    switch (c) {
    case 'p':
        // Parameters 1 to 9; a second digit would make "%p10" one's and a "0".
        if (at + 1 >= length || s[at + 1] < '1' || s[at + 1] > '9' ||
            (at + 2 < length && isDigit(s[at + 2])))
            return false;
        d->op = c;
        d->argument = s[at + 1] - '1';
        *next = at + 2;
        return true;
    case 'P':
    case 'g':
        if (at + 1 >= length)
            return false;
        if (s[at + 1] >= 'a' && s[at + 1] <= 'z')
            d->argument = s[at + 1] - 'a';
        else if (s[at + 1] >= 'A' && s[at + 1] <= 'Z')
            d->argument = 26 + s[at + 1] - 'A';
        else
            return false;
        d->op = c;
        *next = at + 2;
        return true;
    case '\'':
        if (at + 2 >= length || s[at + 2] != '\'')
            return false;
        d->op = c;
        d->argument = (uint8_t)s[at + 1];
        *next = at + 3;
        return true;
    case '{': {
        size_t i = at + 1;
        int64_t value = 0;
        if (i >= length || !isDigit(s[i]))
            return false;
        while (i < length && isDigit(s[i])) {
            value = value * 10 + (s[i] - '0');
            if (value > INT32_MAX)
                return false;
            ++i;
        }
        if (i >= length || s[i] != '}')
            return false;
        d->op = c;
        d->argument = (int)value;
        *next = i + 1;
        return true;
    }
    case '%': case 'l': case '+': case '-': case '*': case '/': case 'm': case '&':
    case '|': case '^': case '=': case '>': case '<': case 'A': case 'O': case '!':
    case '~': case 'i': case '?': case 't': case 'e': case ';':
        d->op = c;
        *next = at + 1;
        return true;
    default: {
        size_t i = at;
        if (!formatAt(s, length, &i, d))
            return false;
        *next = i;
        return true;
    }
    }
}

// Every directive known and the conditionals well nested: in each %? a condition, %t,
// a branch, then %; or %e followed by the else branch or by the next condition and its
// %t (else-if).
bool wellFormed(const char *s, size_t length)
{
    enum { condition, branch } level[deepestNesting];
    int depth = 0;
    for (size_t at = 0; at < length;) {
        if (s[at] != '%') {
            ++at;
            continue;
        }
        Directive d;
        if (!directiveAt(s, length, at + 1, &d, &at))
            return false;
        switch (d.op) {
        case '?':
            if (depth == deepestNesting)
                return false;
            level[depth++] = condition;
            break;
        case 't':
            if (depth == 0 || level[depth - 1] != condition)
                return false;
            level[depth - 1] = branch;
            break;
        case 'e':
            if (depth == 0 || level[depth - 1] != branch)
                return false;
            level[depth - 1] = condition;
            break;
        case ';':
            if (depth == 0)
                return false;
            --depth;
            break;
        }
    }
    return depth == 0;
}

// From just past a %t whose condition failed (elseToo) or past the %e that ends the
// branch taken: the place after the %e or %; where the run goes on.
size_t skipBranch(const char *s, size_t length, size_t at, bool elseToo)
{
    int depth = 0;
    while (at < length) {
        if (s[at] != '%') {
            ++at;
            continue;
        }
        Directive d;
        directiveAt(s, length, at + 1, &d, &at);   // checked by wellFormed
        if (d.op == '?') {
            ++depth;
        } else if (d.op == ';') {
            if (depth == 0)
                return at;
            --depth;
        } else if (d.op == 'e' && depth == 0 && elseToo) {
            return at;
        }
    }
    return at;
}

struct Output {
    char *bytes;
    size_t capacity, used;
    bool full;
};

void put(Output *o, char c)
{
    if (o->used == o->capacity) {
        o->full = true;
        return;
    }
    o->bytes[o->used++] = c;
}

void putRepeated(Output *o, char c, int count)
{
    for (int i = 0; i < count && !o->full; ++i)
        put(o, c);
}

// A number as printf would format it with the directive's flags, width and precision.
void putNumber(Output *o, const Directive &d, int value)
{
    char digits[16];
    int count = 0;
    const char *prefix = "";
    uint32_t magnitude;
    unsigned base = d.op == 'o' ? 8 : d.op == 'd' ? 10 : 16;
    if (d.op == 'd') {
        magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
        prefix = value < 0 ? "-" : d.plus ? "+" : d.space ? " " : "";
    } else {
        magnitude = (uint32_t)value;
    }
    const char *glyphs = d.op == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (uint32_t rest = magnitude; rest; rest /= base)
        digits[count++] = glyphs[rest % base];
    int precision = d.precision >= 0 ? d.precision : 1;
    int zeros = precision > count ? precision - count : 0;
    if (d.alternate && d.op == 'o' && zeros == 0 && (count == 0 || digits[count - 1] != '0'))
        zeros = 1;
    if (d.alternate && magnitude != 0 && (d.op == 'x' || d.op == 'X'))
        prefix = d.op == 'x' ? "0x" : "0X";
    int prefixLength = 0;
    while (prefix[prefixLength])
        ++prefixLength;
    int total = prefixLength + zeros + count;
    int pad = d.width > total ? d.width - total : 0;
    if (d.zeros && !d.left && d.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!d.left)
        putRepeated(o, ' ', pad);
    for (int i = 0; i < prefixLength; ++i)
        put(o, prefix[i]);
    putRepeated(o, '0', zeros);
    while (count > 0)
        put(o, digits[--count]);
    if (d.left)
        putRepeated(o, ' ', pad);
}

struct Machine {
    int stack[tparmStackDepth];
    int depth;
    bool overflow;
};

void push(Machine *m, int value)
{
    if (m->depth == tparmStackDepth)
        m->overflow = true;
    else
        m->stack[m->depth++] = value;
}

int pop(Machine *m)
{
    return m->depth > 0 ? m->stack[--m->depth] : 0;
}

// The operators on two values (x the deeper one), in wrapping arithmetic: a
// capability's numbers must not make the expansion undefined.
int binary(char op, int x, int y)
{
    uint32_t a = (uint32_t)x, b = (uint32_t)y;
    switch (op) {
    case '+': return (int)(a + b);
    case '-': return (int)(a - b);
    case '*': return (int)(a * b);
    case '/': return y == 0 ? 0 : (y == -1 ? (int)(0u - a) : x / y);
    case 'm': return y == 0 || y == -1 ? 0 : x % y;
    case '&': return x & y;
    case '|': return x | y;
    case '^': return x ^ y;
    case '=': return x == y;
    case '>': return x > y;
    case '<': return x < y;
    case 'A': return x && y;
    default: return x || y;   // 'O'
    }
}

// Copies the bytes of s into o without the padding.
void putWithoutPadding(Output *o, const char *s, size_t from, size_t to)
{
    for (size_t at = from; at < to && !o->full;) {
        size_t padding = paddingAt(s, to, at);
        if (padding) {
            at += padding;
        } else {
            put(o, s[at]);
            ++at;
        }
    }
}

}  // namespace

int tparmExpand(const char *capability, size_t length, const int *parameters, int count,
                char *out, size_t capacity)
{
    if (capability == 0 || out == 0 || count < 0 || count > tparmMostParameters ||
        (count > 0 && parameters == 0) || capacity > INT32_MAX ||
        !wellFormed(capability, length))
        return -1;
    const char *s = capability;
    int parameter[tparmMostParameters] = {};
    for (int i = 0; i < count; ++i)
        parameter[i] = parameters[i];
    int variable[variableCount] = {};
    Machine m = {};
    bool incremented = false;
    Output o = {out, capacity, 0, false};

    size_t at = 0;
    while (at < length && !o.full && !m.overflow) {
        size_t text = at;
        while (at < length && s[at] != '%')
            ++at;
        putWithoutPadding(&o, s, text, at);
        if (at >= length)
            break;
        Directive d;
        directiveAt(s, length, at + 1, &d, &at);   // checked by wellFormed
        switch (d.op) {
        case '%': put(&o, '%'); break;
        case 'c': put(&o, (char)pop(&m)); break;
        case 's': pop(&m); break;
        case 'd': case 'o': case 'x': case 'X': putNumber(&o, d, pop(&m)); break;
        case 'p': push(&m, parameter[d.argument]); break;
        case 'P': variable[d.argument] = pop(&m); break;
        case 'g': push(&m, variable[d.argument]); break;
        case '\'': case '{': push(&m, d.argument); break;
        case 'l': pop(&m); push(&m, 0); break;   // the length of a string; numbers have none
        case '!': push(&m, !pop(&m)); break;
        case '~': push(&m, (int)~(uint32_t)pop(&m)); break;
        case 'i':
            // Once, however many there are, as the library does.
            if (!incremented) {
                parameter[0] = (int)((uint32_t)parameter[0] + 1);
                parameter[1] = (int)((uint32_t)parameter[1] + 1);
                incremented = true;
            }
            break;
        case '?': case ';': break;
        case 't':
            if (!pop(&m))
                at = skipBranch(s, length, at, true);
            break;
        case 'e': at = skipBranch(s, length, at, false); break;
        default: {
            int y = pop(&m);
            int x = pop(&m);
            push(&m, binary(d.op, x, y));
        }
        }
    }
    if (o.full || m.overflow)
        return -1;
    return (int)o.used;
}

int tparmString(const char *capability, const int *parameters, int count, char *out,
                size_t capacity)
{
    if (capability == 0)
        return -1;
    size_t length = 0;
    while (capability[length] != 0)
        ++length;
    return count > 0 ? tparmExpand(capability, length, parameters, count, out, capacity)
                     : tparmPlain(capability, length, out, capacity);
}

int tparmPlain(const char *capability, size_t length, char *out, size_t capacity)
{
    if (capability == 0 || out == 0 || capacity > INT32_MAX)
        return -1;
    Output o = {out, capacity, 0, false};
    putWithoutPadding(&o, capability, 0, length);
    return o.full ? -1 : (int)o.used;
}
