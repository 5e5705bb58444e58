// Terminal input to keys.
//
// - Lone Esc: 40 ms without a following byte (ESCDELAY in the environment, in
//   milliseconds, changes it). A terminal sends a key's whole sequence in one write,
//   and ssh (TCP_NODELAY for interactive sessions), tmux and screen pass it on in one
//   piece, so the bytes of one key arrive together; 40 ms covers the scheduling delays
//   of a loaded machine and is still too short for a person to feel. Inside a sequence
//   (after ESC [ 1 and the like) the wait is 500 ms: there a longer wait costs nothing
//   and a sequence is never split into Esc and letters.
// - A sequence longer than any key is dropped up to its final byte, or up to a pause in
//   it, so that nothing of it turns up as keys (also one longer than the bytes held).
// - A mouse report is a step of its own, never a key; one cut short by a pause is
//   dropped as any other unfinished sequence.
#include "tty-input.h"

#include <string.h>

namespace {

struct KeyInput {
    uint8_t bytes[keyLongestSequence + 8];
    size_t length;
    bool waitOver;      // no byte came in the last wait
    bool skipping;      // dropping the rest of an overlong sequence
    bool utf8;          // the terminal sends characters beyond ASCII in UTF-8
    int escapeWaitMs;
    const TerminalProfile *profile;   // the terminal's own key strings, or none
};

KeyInput input;

void consume(size_t n)
{
    if (n > input.length)
        n = input.length;
    memmove(input.bytes, input.bytes + n, input.length - n);
    input.length -= n;
}

InputStep readStep(int waitMs)
{
    InputStep step = {inputRead, 0, 0, waitMs, MouseReport{0, 0, 0, false}};
    return step;
}

} // namespace

void inputInit(bool utf8, int escapeWaitMs)
{
    memset(&input, 0, sizeof input);
    input.utf8 = utf8;
    input.escapeWaitMs = escapeWaitMs < 1 ? 1 : escapeWaitMs > 2000 ? 2000 : escapeWaitMs;
}

void inputSetProfile(const TerminalProfile *profile)
{
    input.profile = profile;
}

void inputSetUtf8(bool utf8)
{
    input.utf8 = utf8;
}

InputStep inputNext()
{
    for (;;) {
        bool waitOver = input.waitOver;
        input.waitOver = false;
        if (input.skipping) {
            if (input.length == 0 && !waitOver)
                return readStep(sequenceWaitMs);
            input.skipping = input.length > 0 && !keyEndsSequence(input.bytes[0]);
            consume(1);
            continue;
        }
        if (input.length == 0)
            return readStep(-1);
        if (input.profile != 0 && input.profile->keyCount > 0) {
            // The terminal's own keys first (a VT52's ESC A, a Wyse's ^K); a part of one
            // waits as a part of a sequence would, and what never becomes one is read
            // as the decoder reads it.
            uint16_t code;
            size_t taken;
            int verdict = profileKey(input.profile, input.bytes, input.length, &code, &taken);
            if (verdict == 0 && !waitOver && input.length < sizeof input.bytes)
                return readStep(input.length == 1 ? input.escapeWaitMs : sequenceWaitMs);
            if (verdict == 1) {
                consume(taken);
                InputStep step = {inputKey, code, (uint8_t)taken, 0, MouseReport{0, 0, 0, false}};
                return step;
            }
            if (verdict == 0)
                input.waitOver = waitOver;
        }
        KeyResult r = decodeKey(input.bytes, input.length, false, input.utf8);
        if (r.status == keyIncomplete && !waitOver && input.length < sizeof input.bytes)
            return readStep(r.patience == patienceEscape ? input.escapeWaitMs : sequenceWaitMs);
        if (r.status == keyIncomplete) {
            r = decodeKey(input.bytes, input.length, true, input.utf8);
            // No room for more: the sequence goes on past what is held, and the rest of it
            // is dropped too rather than taken as keys.
            if (!waitOver && r.status == keyDiscarded)
                r.runsOn = true;
        }
        uint8_t consumed = r.consumed > 0 ? r.consumed : 1;
        consume(consumed);
        input.skipping = r.runsOn;
        InputStep step = {inputDropped, 0, consumed, 0, r.mouse};
        if (r.status == keyComplete) {
            step.want = inputKey;
            step.key = r.key;
        } else if (r.status == keyMouse) {
            step.want = inputMouse;
        }
        return step;
    }
}

void inputGive(uint8_t byte)
{
    if (input.length < sizeof input.bytes)
        input.bytes[input.length++] = byte;
}

void inputWaitIsOver()
{
    input.waitOver = true;
}
