#include "runner.h"

#include "../lib/bytes.h"
#include "../lib/heap.h"
#include "../pc/pc.h"

void buildCommandTail(uint8_t *tail, const char *line, int16_t length, char switchChar)
{
    // Bytes behind the carriage return are not part of the tail; zero them so that
    // nothing of an earlier call or of the stack is handed to the interpreter.
    fillBytes(tail, 0, commandTailSize);
    tail[0] = (uint8_t)(length + 3);
    tail[1] = (uint8_t)switchChar;
    tail[2] = 'C';
    tail[3] = ' ';
    copyBytes(tail + 4, line, (size_t)length);
    tail[4 + length] = 0x0D;
}

int16_t runCommand(const char *line)
{
    size_t length = textLength(line);
    if (length > longestCommandLine)
        return -1;
    // The interpreter and the programs it starts need this much room of their own.
    if (dosLargestFreeBlock() < interpreterParagraphs)
        return -1;

    uint8_t tail[commandTailSize];
    buildCommandTail(tail, line, (int16_t)length, dosSwitchChar());

    // The path is needed as a 0-terminated text of our own, of whatever length the value
    // has, so its length is asked first. The heap's non-stopping request is used: no room
    // for the copy is one of this operation's refusals, not the program's end.
    char *copy = 0;
    const char *path;
    int32_t pathLength = sysGetEnv("COMSPEC", 0, 0);
    if (pathLength >= 0) {
        if (pathLength >= 0xFFFF)
            return -1;
        copy = (char *)heapAllocate((uint16_t)(pathLength + 1));
        if (copy == 0)
            return -1;
        sysGetEnv("COMSPEC", copy, (uint32_t)pathLength + 1);
        path = copy;
    } else {
        path = sysDefaultInterpreter();
        if (path == 0)
            return -1;
    }

    int16_t result = dosExec(path, tail);
    heapRelease(copy);
    return result;
}
