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
#include "input.h"

#include <string.h>

namespace {

void consume(KeyInput *in, size_t n)
{
    if (n > in->length)
        n = in->length;
    memmove(in->bytes, in->bytes + n, in->length - n);
    in->length -= n;
}

InputStep readStep(int waitMs)
{
    InputStep step = {inputRead, 0, 0, waitMs};
    return step;
}

} // namespace

void inputInit(KeyInput *in, bool utf8, int escapeWaitMs)
{
    memset(in, 0, sizeof *in);
    in->utf8 = utf8;
    in->escapeWaitMs = escapeWaitMs < 1 ? 1 : escapeWaitMs > 2000 ? 2000 : escapeWaitMs;
}

InputStep inputNext(KeyInput *in)
{
    for (;;) {
        bool waitOver = in->waitOver;
        in->waitOver = false;
        if (in->skipping) {
            if (in->length == 0 && !waitOver)
                return readStep(sequenceWaitMs);
            in->skipping = in->length > 0 && !keyEndsSequence(in->bytes[0]);
            consume(in, 1);
            continue;
        }
        if (in->length == 0)
            return readStep(-1);
        KeyResult r = decodeKey(in->bytes, in->length, false, in->utf8);
        if (r.status == keyIncomplete && !waitOver && in->length < sizeof in->bytes)
            return readStep(r.patience == patienceEscape ? in->escapeWaitMs : sequenceWaitMs);
        if (r.status == keyIncomplete) {
            r = decodeKey(in->bytes, in->length, true, in->utf8);
            // No room for more: the sequence goes on past what is held, and the rest of it
            // is dropped too rather than taken as keys.
            if (!waitOver && r.status == keyDiscarded)
                r.runsOn = true;
        }
        uint8_t consumed = r.consumed > 0 ? r.consumed : 1;
        consume(in, consumed);
        in->skipping = r.runsOn;
        InputStep step = {inputDropped, 0, consumed, 0};
        if (r.status == keyComplete) {
            step.want = inputKey;
            step.key = r.key;
        }
        return step;
    }
}

void inputGive(KeyInput *in, uint8_t byte)
{
    if (in->length < sizeof in->bytes)
        in->bytes[in->length++] = byte;
}

void inputWaitIsOver(KeyInput *in)
{
    in->waitOver = true;
}
