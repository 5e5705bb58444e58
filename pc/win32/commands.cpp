// The command started and waited for (commands.h).
//
// The command gets the console as the shell would give it: modes, cursor and colours as
// found, the cursor where the PC's is (its output starts there). Afterwards the next
// draw takes the console back and repaints it all.
#include "commands.h"

#include "../../lib/bytes.h"
#include "../host/hosttext.h"
#include "../pc.h"
#include "console.h"
#include "input.h"
#include "consoleview.h"
#include "text.h"

namespace {

struct CommandText {
    WCHAR line[longestValue + 1];           // what CreateProcessW gets
    char tail[130];                         // the command tail's characters
    WCHAR interpreter[MAX_PATH * 4];
} command;

int16_t dosErrorOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME: case ERROR_FILENAME_EXCED_RANGE: return 3;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return 8;
    case ERROR_BAD_ENVIRONMENT: return 10;
    case ERROR_BAD_FORMAT: case ERROR_BAD_EXE_FORMAT: return 11;
    default: return 5;
    }
}

// The tail's characters, up to its carriage return.
int tailOf(const uint8_t *commandTail)
{
    int count = commandTail[0] > 126 ? 126 : commandTail[0];
    int length = 0;
    while (length < count && commandTail[1 + length] != 0x0D) {
        command.tail[length] = (char)commandTail[1 + length];
        ++length;
    }
    command.tail[length] = 0;
    return length;
}

// "path" and the tail (switch, "C ", the line), exactly as the tail holds them.
void buildCommandLine(const char *path, const uint8_t *commandTail)
{
    WCHAR *line = command.line;
    int at = 0;
    line[at++] = L'"';
    int pathLength = toWide(path, (int)textLength(path), command.interpreter,
                            (int)(sizeof command.interpreter / sizeof command.interpreter[0]));
    for (int i = 0; i < pathLength; ++i)
        line[at++] = command.interpreter[i];
    line[at++] = L'"';
    line[at++] = L' ';
    int length = tailOf(commandTail);
    const char *tail = command.tail;
    if (length >= 3 && tail[0] == dosSwitchChar() && (tail[1] | 0x20) == 'c' && tail[2] == ' ') {
        for (int i = 0; i < 3; ++i)
            line[at++] = (WCHAR)tail[i];
        const char *text = tail + 3;
        const char *original = hostTextOriginal(text);
        int n = (int)textLength(original);
        if (original != text)
            at += toWide(original, n, line + at, longestValue + 1 - at);
        else
            at += cp437ToWide(text, n, line + at, longestValue + 1 - at);
    } else {
        at += cp437ToWide(tail, length, line + at, longestValue + 1 - at);
    }
    line[at] = 0;
}

// Whoever is attached to the console before the command: menu and what started it.
struct Attached {
    DWORD ids[64];
    DWORD count;
} attachedBefore;

void noteAttached()
{
    attachedBefore.count = GetConsoleProcessList(attachedBefore.ids, 64);
    if (attachedBefore.count > 64)
        attachedBefore.count = 0;
}

bool newcomerAttached()
{
    if (attachedBefore.count == 0)
        return false;   // the list is not known: nothing to wait for
    DWORD now[64];
    DWORD count = GetConsoleProcessList(now, 64);
    if (count == 0 || count > 64)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        bool known = false;
        for (DWORD j = 0; j < attachedBefore.count && !known; ++j)
            known = now[i] == attachedBefore.ids[j];
        if (!known)
            return true;
    }
    return false;
}

// The interpreter may end before a program it started on this console (wine's cmd ends
// on Ctrl-C without waiting for its child): the console is taken back, its modes noted
// as found, only once no process of the command is attached to it any more, so that
// the two never read the same keys and the modes given back at the end are the shell's.
void waitForTheCommandsConsole()
{
    while (newcomerAttached())
        Sleep(10);
}

} // namespace

int16_t runCommand(const char *path, const uint8_t *commandTail)
{
    buildCommandLine(path, commandTail);
    flushScreen();
    giveBack();
    commandStarts();
    noteAttached();

    STARTUPINFOW startup;
    for (size_t i = 0; i < sizeof startup; ++i)
        ((uint8_t *)&startup)[i] = 0;
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    int16_t result = 0;
    if (CreateProcessW(command.interpreter, command.line, 0, 0, TRUE, 0, 0, 0, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        waitForTheCommandsConsole();
    } else {
        result = dosErrorOf(GetLastError());
    }

    commandEnded();
    markAllDirty();
    return result;
}
