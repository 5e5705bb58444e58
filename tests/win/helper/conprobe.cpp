// CONPROBE.EXE: the Windows side of the wine tests, as KEYFEED is DOS's.
//
//   CONPROBE [-u NAME]... [-s NAME=VALUE]... COLUMNS ROWS COMMAND LINE...
//
// Makes a console of COLUMNS x ROWS cells with no window and no terminal behind it (a
// pseudo console whose output goes nowhere), starts the command line in it, attaches
// itself to that console and answers requests, one line each on standard input, with
// one line (or a block) on standard output:
//
//   screen              "cursor ROW COLUMN VISIBLE size COLUMNS ROWS", then ROWS lines of
//                       COLUMNS cells, each 8 hex digits: the UTF-16 character, the attribute
//   key VK SCAN CHAR STATE    (hex) a key's down and up events into the console's input
//   mouse COLUMN ROW BUTTONS FLAGS   (hex) one MOUSE_EVENT record into the console's input:
//                       the buttons down after it (the high word the wheel's delta), its
//                       event flags (0 a press or release, 4 the wheel)
//   ctrlc               a Ctrl-C control event to the console's processes
//   modes               "modes INPUT OUTPUT" (hex) of the console now
//   memory              "memory WORKINGSET PEAK PRIVATE" of the started process, in bytes
//   wait MS             "exit STATUS" once the process has ended, "running" after MS ms
//   quit                ends the process if it runs, then this program
//
// Its first line, once the program runs, is "started INPUT OUTPUT": the console's modes
// before the program began. -u and -s change the environment the command line gets. The exit status of this
// program is the started process's.
#include <windows.h>
#include <psapi.h>

namespace {

HANDLE input, output;
PROCESS_INFORMATION child, holder;
HANDLE conout = INVALID_HANDLE_VALUE, conin = INVALID_HANDLE_VALUE;

char outBuffer[1 << 16];
int outLength;

void flush()
{
    const char *p = outBuffer;
    while (outLength > 0) {
        DWORD written = 0;
        if (!WriteFile(output, p, (DWORD)outLength, &written, 0) || written == 0)
            ExitProcess(120);
        p += written;
        outLength -= (int)written;
    }
}

void put(const char *text)
{
    while (*text != 0) {
        if (outLength == (int)sizeof outBuffer)
            flush();
        outBuffer[outLength++] = *text++;
    }
}

void putNumber(unsigned long long value)
{
    char digits[24];
    int at = sizeof digits;
    digits[--at] = 0;
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    put(digits + at);
}

void putHex(unsigned value, int width)
{
    char digits[9];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    digits[width] = 0;
    put(digits);
}

[[noreturn]] void fail(const char *what)
{
    put("error ");
    put(what);
    put(" ");
    putNumber(GetLastError());
    put("\n");
    flush();
    if (child.hProcess != 0)
        TerminateProcess(child.hProcess, 121);
    ExitProcess(121);
}

// One line of standard input, without its line end; false at the end of the input.
char lineBuffer[256];
char pending[4096];
int pendingStart, pendingEnd;

bool readLine()
{
    int length = 0;
    for (;;) {
        if (pendingStart == pendingEnd) {
            DWORD got = 0;
            if (!ReadFile(input, pending, sizeof pending, &got, 0) || got == 0)
                return length > 0 && (lineBuffer[length] = 0, true);
            pendingStart = 0;
            pendingEnd = (int)got;
        }
        char c = pending[pendingStart++];
        if (c == '\n') {
            if (length > 0 && lineBuffer[length - 1] == '\r')
                --length;
            lineBuffer[length] = 0;
            return true;
        }
        if (length < (int)sizeof lineBuffer - 1)
            lineBuffer[length++] = c;
    }
}

bool startsWith(const char *text, const char *prefix)
{
    while (*prefix != 0)
        if (*text++ != *prefix++)
            return false;
    return true;
}

unsigned parseHex(const char **p)
{
    while (**p == ' ')
        ++*p;
    unsigned value = 0;
    for (;; ++*p) {
        char c = **p;
        if (c >= '0' && c <= '9')
            value = value * 16 + (unsigned)(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (unsigned)(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + (unsigned)(c - 'A' + 10);
        else
            return value;
    }
}

CHAR_INFO cells[200 * 100];

void screen()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    if (!GetConsoleScreenBufferInfo(conout, &info) || !GetConsoleCursorInfo(conout, &cursor))
        fail("screen");
    int columns = info.dwSize.X > 200 ? 200 : info.dwSize.X;
    int rows = info.dwSize.Y > 100 ? 100 : info.dwSize.Y;
    COORD size = {(SHORT)columns, (SHORT)rows};
    COORD origin = {0, 0};
    SMALL_RECT region = {0, 0, (SHORT)(columns - 1), (SHORT)(rows - 1)};
    if (!ReadConsoleOutputW(conout, cells, size, origin, &region))
        fail("read");
    put("cursor ");
    putNumber((unsigned)info.dwCursorPosition.Y);
    put(" ");
    putNumber((unsigned)info.dwCursorPosition.X);
    put(" ");
    putNumber(cursor.bVisible ? 1 : 0);
    put(" size ");
    putNumber((unsigned)columns);
    put(" ");
    putNumber((unsigned)rows);
    put("\n");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const CHAR_INFO &cell = cells[r * columns + c];
            putHex(cell.Char.UnicodeChar, 4);
            putHex(cell.Attributes, 4);
        }
        put("\n");
    }
}

void key(const char *arguments)
{
    INPUT_RECORD records[2];
    for (INPUT_RECORD &record : records) {
        record.EventType = KEY_EVENT;
        KEY_EVENT_RECORD &event = record.Event.KeyEvent;
        const char *p = arguments;
        event.wVirtualKeyCode = (WORD)parseHex(&p);
        event.wVirtualScanCode = (WORD)parseHex(&p);
        event.uChar.UnicodeChar = (WCHAR)parseHex(&p);
        event.dwControlKeyState = parseHex(&p);
        event.wRepeatCount = 1;
    }
    records[0].Event.KeyEvent.bKeyDown = TRUE;
    records[1].Event.KeyEvent.bKeyDown = FALSE;
    DWORD written = 0;
    if (!WriteConsoleInputW(conin, records, 2, &written) || written != 2)
        fail("key");
    put("ok\n");
}

void mouse(const char *arguments)
{
    INPUT_RECORD record;
    record.EventType = MOUSE_EVENT;
    MOUSE_EVENT_RECORD &event = record.Event.MouseEvent;
    const char *p = arguments;
    event.dwMousePosition.X = (SHORT)parseHex(&p);
    event.dwMousePosition.Y = (SHORT)parseHex(&p);
    event.dwButtonState = parseHex(&p);
    event.dwEventFlags = parseHex(&p);
    event.dwControlKeyState = 0;
    DWORD written = 0;
    if (!WriteConsoleInputW(conin, &record, 1, &written) || written != 1)
        fail("mouse");
    put("ok\n");
}

void waitFor(const char *arguments)
{
    const char *p = arguments;
    while (*p == ' ')
        ++p;
    DWORD ms = 0;
    while (*p >= '0' && *p <= '9')
        ms = ms * 10 + (DWORD)(*p++ - '0');
    if (WaitForSingleObject(child.hProcess, ms) != WAIT_OBJECT_0) {
        put("running\n");
        return;
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    put("exit ");
    putNumber(status);
    put("\n");
}

void memory()
{
    PROCESS_MEMORY_COUNTERS_EX counters;
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(child.hProcess, (PROCESS_MEMORY_COUNTERS *)&counters,
                                 sizeof counters))
        fail("memory");
    put("memory ");
    putNumber(counters.WorkingSetSize);
    put(" ");
    putNumber(counters.PeakWorkingSetSize);
    put(" ");
    putNumber(counters.PrivateUsage);
    put("\n");
}

// The rest of the command line after `skip` words (blank-separated, quotes kept).
const WCHAR *afterWords(const WCHAR *line, int skip)
{
    const WCHAR *p = line;
    for (int i = 0; i < skip; ++i) {
        while (*p == L' ' || *p == L'\t')
            ++p;
        bool quoted = false;
        while (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) {
            if (*p == L'"')
                quoted = !quoted;
            ++p;
        }
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// The word at p (no quotes in the words this program takes), into out.
const WCHAR *word(const WCHAR *p, WCHAR *out, int capacity)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    int n = 0;
    while (*p != 0 && *p != L' ' && *p != L'\t' && n < capacity - 1)
        out[n++] = *p++;
    out[n] = 0;
    return p;
}

int number(const WCHAR *text)
{
    int value = 0;
    while (*text >= L'0' && *text <= L'9')
        value = value * 10 + (*text++ - L'0');
    return value;
}

WCHAR commandLine[32768];

} // namespace

extern "C" [[noreturn]] void probeStart(void)
{
    input = GetStdHandle(STD_INPUT_HANDLE);
    output = GetStdHandle(STD_OUTPUT_HANDLE);

    const WCHAR *line = GetCommandLineW();
    const WCHAR *p = afterWords(line, 1);
    WCHAR text[1024];
    word(p, text, 1024);
    if (text[0] == L'-' && text[1] == L'-' && text[2] == L'h') {
        SetConsoleCtrlHandler(0, TRUE);
        Sleep(INFINITE);
    }
    int skipped = 1;
    for (;;) {
        const WCHAR *next = word(p, text, 1024);
        if (text[0] == L'-' && text[1] == L'u' && text[2] == 0) {
            next = word(next, text, 1024);
            SetEnvironmentVariableW(text, 0);
            skipped += 2;
        } else if (text[0] == L'-' && text[1] == L's' && text[2] == 0) {
            next = word(next, text, 1024);
            WCHAR *equals = text;
            while (*equals != 0 && *equals != L'=')
                ++equals;
            if (*equals == L'=') {
                *equals = 0;
                SetEnvironmentVariableW(text, equals + 1);
            }
            skipped += 2;
        } else {
            break;
        }
        p = next;
    }
    p = word(p, text, 1024);
    int columns = number(text);
    p = word(p, text, 1024);
    int rows = number(text);
    const WCHAR *command = afterWords(line, skipped + 2);
    int n = 0;
    while (command[n] != 0 && n < 32767) {
        commandLine[n] = command[n];
        ++n;
    }
    commandLine[n] = 0;
    if (columns <= 0 || rows <= 0 || n == 0)
        fail("usage");

    HANDLE pipeRead, pipeWrite;
    if (!CreatePipe(&pipeRead, &pipeWrite, 0, 0))
        fail("pipe");
    HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                 OPEN_EXISTING, 0, 0);
    HPCON console;
    COORD size = {(SHORT)columns, (SHORT)rows};
    if (CreatePseudoConsole(size, pipeRead, nowhere, 0, &console) != S_OK)
        fail("console");

    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(0, 1, 0, &listSize);
    static unsigned char listSpace[256];
    if (listSize > sizeof listSpace)
        fail("attributes");
    LPPROC_THREAD_ATTRIBUTE_LIST list = (LPPROC_THREAD_ATTRIBUTE_LIST)listSpace;
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                   sizeof console, 0, 0))
        fail("attributes");
    STARTUPINFOEXW startup;
    for (size_t i = 0; i < sizeof startup; ++i)
        ((unsigned char *)&startup)[i] = 0;
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    // The console's first process holds it open, so that it outlives a program that
    // ends at once and can be read after the end.
    static WCHAR holdLine[MAX_PATH + 16];
    DWORD pathLength = GetModuleFileNameW(0, holdLine + 1, MAX_PATH);
    if (pathLength == 0 || pathLength >= MAX_PATH)
        fail("path");
    holdLine[0] = L'"';
    const WCHAR suffix[] = L"\" --hold";
    for (int i = 0; suffix[i] != 0 || (holdLine[pathLength + 1 + i] = 0, false); ++i)
        holdLine[pathLength + 1 + i] = suffix[i];
    if (!CreateProcessW(0, holdLine, 0, 0, FALSE, EXTENDED_STARTUPINFO_PRESENT, 0, 0,
                        &startup.StartupInfo, &holder))
        fail("hold");
    FreeConsole();
    bool attached = false;
    for (int tries = 0; tries < 1500 && !attached; ++tries) {
        attached = AttachConsole(holder.dwProcessId) != 0;
        if (!attached)
            Sleep(20);
    }
    if (!attached)
        fail("attach");
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, 0, TRUE};
    conout = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, 0);
    conin = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, 0);
    if (conout == INVALID_HANDLE_VALUE || conin == INVALID_HANDLE_VALUE)
        fail("handles");
    DWORD inputMode = 0, outputMode = 0;
    GetConsoleMode(conin, &inputMode);
    GetConsoleMode(conout, &outputMode);
    STARTUPINFOW plain;
    for (size_t i = 0; i < sizeof plain; ++i)
        ((unsigned char *)&plain)[i] = 0;
    plain.cb = sizeof plain;
    plain.dwFlags = STARTF_USESTDHANDLES;
    plain.hStdInput = conin;
    plain.hStdOutput = conout;
    plain.hStdError = conout;
    if (!CreateProcessW(0, commandLine, 0, 0, TRUE, 0, 0, 0, &plain, &child)) {
        static char named[3 * 32768];
        int length = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, named, sizeof named, 0, 0);
        named[length > 0 ? length - 1 : 0] = 0;
        for (char *c = named; *c != 0; ++c)
            if (*c == ' ')
                *c = '|';
        fail(named);
    }
    // The Ctrl-C sent to the program is not ours. Only now: a process inherits the
    // choice to ignore it.
    SetConsoleCtrlHandler(0, TRUE);
    put("started ");
    putHex(inputMode, 4);
    put(" ");
    putHex(outputMode, 4);
    put("\n");
    flush();

    while (readLine()) {
        const char *request = lineBuffer;
        if (startsWith(request, "screen"))
            screen();
        else if (startsWith(request, "key "))
            key(request + 4);
        else if (startsWith(request, "mouse "))
            mouse(request + 6);
        else if (startsWith(request, "ctrlc")) {
            if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
                fail("ctrlc");
            put("ok\n");
        } else if (startsWith(request, "modes")) {
            DWORD in = 0, out = 0;
            GetConsoleMode(conin, &in);
            GetConsoleMode(conout, &out);
            put("modes ");
            putHex(in, 4);
            put(" ");
            putHex(out, 4);
            put("\n");
        } else if (startsWith(request, "memory"))
            memory();
        else if (startsWith(request, "wait"))
            waitFor(request + 4);
        else if (startsWith(request, "quit"))
            break;
        else
            put("unknown\n");
        flush();
    }
    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(child.hProcess, 123);
    WaitForSingleObject(child.hProcess, 5000);
    GetExitCodeProcess(child.hProcess, &status);
    TerminateProcess(holder.hProcess, 0);
    ClosePseudoConsole(console);
    ExitProcess(status);
}
