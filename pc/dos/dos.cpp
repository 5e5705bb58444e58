// The PC services on the real machine: one small function for each BIOS or DOS call,
// with the registers the call takes. The program runs as a .COM image, so CS, DS, ES
// and SS all hold the program segment and every pointer is an offset into it; the
// code assumes ES = DS and the direction flag clear, as the compiler does.
//
// Every interrupt call goes through interrupt10, 16, 21, 28, 2F or 33 of start.S
// ("callw interrupt21" where "int $0x21" would stand; a new vector gets an entry of its
// own there). They keep the upper halves of the 32-bit registers, which the compiled
// code relies on across the call and a 386-aware BIOS or resident program may change,
// so an asm statement names only the 16-bit registers the service takes and gives back.
#include "../pc.h"

extern "C" {
// Laid down by the linker script and the start-up code.
extern uint8_t heapStart[];
extern const uint16_t pspEnvironment;
extern const uint8_t pspCommandTail[128];

uint32_t dosExecCall(const char *path, const void *parameterBlock)
    __attribute__((cdecl, regparm(0)));
[[noreturn]] void dosMain(void) __attribute__((cdecl, regparm(0)));
}

// ---------------------------------------------------------------- video, interrupt 10h

static inline uint16_t video(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    asm volatile("callw interrupt10"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "cc");
    return dx;
}

void videoSetCursor(uint8_t row, uint8_t column)
{
    video(0x0200, 0, 0, (uint16_t)(row << 8 | column));
}

void videoReadCursor(uint8_t *row, uint8_t *column)
{
    uint16_t position = video(0x0300, 0, 0, 0);
    *row = (uint8_t)(position >> 8);
    *column = (uint8_t)position;
}

void videoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right)
{
    video((uint16_t)(0x0600 | lines), (uint16_t)(attribute << 8), (uint16_t)(top << 8 | left),
          (uint16_t)(bottom << 8 | right));
}

void videoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count)
{
    video((uint16_t)(0x0900 | character), attribute, count, 0);
}

void videoSetBorder(uint8_t color)
{
    video(0x0B00, color, 0, 0);
}

// ---------------------------------------------------------------- keyboard, interrupt 16h

uint16_t keyboardRead(void)
{
    uint16_t ax = 0x0000;
    asm volatile("callw interrupt16" : "+a"(ax) : : "cc");
    return ax;
}

// 01h: ZF set when no key waits.
bool keyboardPeek(uint16_t *key)
{
    uint16_t ax = 0x0100;
    bool none;
    asm volatile("callw interrupt16" : "+a"(ax), "=@ccz"(none));
    if (!none)
        *key = ax;
    return !none;
}

// ---------------------------------------------------------------- mouse, interrupt 33h

struct MouseRegisters {
    uint16_t ax, bx, cx, dx;
};

static void mouseCall(MouseRegisters *r)
{
    asm volatile("callw interrupt33"
                 : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx)
                 :
                 : "cc", "memory");
}

static bool mouseWheelReports;   // the wheel extension is on: 03h gives turns in BH

// Without a driver the vector is 0 or leads to a bare IRET (DOS fills unused ones so);
// calling through either would crash or answer at random. Read from the vector table
// itself: the call that asks DOS for it gives its answer in ES.
static bool mouseDriverThere(void)
{
    uint16_t offset, segment;
    uint8_t first;
    asm volatile("xorw %%ax, %%ax\n\t"
                 "movw %%ax, %%fs\n\t"
                 "movw %%fs:0xCC, %%bx\n\t"
                 "movw %%fs:0xCE, %w1\n\t"
                 "movw %w1, %%fs\n\t"
                 "movb %%fs:(%%bx), %%al"
                 : "=&b"(offset), "=&r"(segment), "=&a"(first)
                 :
                 : "memory");
    return (segment != 0 || offset != 0) && first != 0xCF;
}

uint16_t mouseReset(void)
{
    mouseWheelReports = false;
    if (!mouseDriverThere())
        return 0;
    MouseRegisters r = {0x0000, 0, 0, 0};
    mouseCall(&r);
    if (r.ax != 0xFFFF)
        return 0;
    // FFFFh is the two-button mouse; 0 a mouse of another kind.
    return r.bx == 0xFFFF || r.bx == 0 ? 2 : r.bx;
}

void mouseShowPointer(void)
{
    MouseRegisters r = {0x0001, 0, 0, 0};
    mouseCall(&r);
}

void mouseHidePointer(void)
{
    MouseRegisters r = {0x0002, 0, 0, 0};
    mouseCall(&r);
}

uint16_t mouseReadState(uint16_t *x, uint16_t *y)
{
    MouseRegisters r = {0x0003, 0, 0, 0};
    mouseCall(&r);
    *x = r.cx;
    *y = r.dx;
    return mouseWheelReports ? r.bx : (uint16_t)(r.bx & 0xFF);
}

uint16_t mousePressInfo(uint16_t button, uint16_t *x, uint16_t *y)
{
    MouseRegisters r = {0x0005, button, 0, 0};
    mouseCall(&r);
    *x = r.cx;
    *y = r.dx;
    return r.bx;
}

bool mouseWheelPresent(void)
{
    MouseRegisters r = {0x0011, 0, 0, 0};
    mouseCall(&r);
    mouseWheelReports = r.ax == 0x574D && (r.cx & 1) != 0;
    return mouseWheelReports;
}

// ---------------------------------------------------------------- DOS, interrupt 21h

bool dosInputReady(void)
{
    uint16_t ax = 0x0B00;
    asm volatile("callw interrupt21" : "+a"(ax) : : "cc");
    return (uint8_t)ax != 0;
}

// The idle call of DOS's own waits (28h), for resident programs, then the release of
// the time slice (2Fh, 1680h) that multitaskers and emulators with a host give away.
void sysIdle(void)
{
    asm volatile("callw interrupt28" : : : "cc", "memory");
    uint16_t ax = 0x1680;
    asm volatile("callw interrupt2F" : "+a"(ax) : : "cc", "memory");
}

void dosGetTime(uint16_t *cx, uint16_t *dx)
{
    uint16_t ax = 0x2C00, hoursMinutes, secondsHundredths;
    asm volatile("callw interrupt21"
                 : "+a"(ax), "=c"(hoursMinutes), "=d"(secondsHundredths)
                 :
                 : "cc");
    *cx = hoursMinutes;
    *dx = secondsHundredths;
}

// Find-first writes what it found into the disk transfer area; this one is ours, so
// that the command tail in the program segment prefix (the default area) stays whole.
static uint8_t findArea[128];

static void dosSetTransferArea(void *area)
{
    uint16_t ax = 0x1A00;
    asm volatile("callw interrupt21" : "+a"(ax) : "d"(area) : "cc", "memory");
}

bool dosPathExists(const char *path)
{
    dosSetTransferArea(findArea);
    uint16_t ax = 0x4E00;
    bool carry;
    asm volatile("callw interrupt21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "c"((uint16_t)0xFF), "d"(path)
                 : "memory");
    return !carry;
}

uint8_t dosReadCharNoEcho(void)
{
    uint16_t ax = 0x0800;
    asm volatile("callw interrupt21" : "+a"(ax) : : "cc");
    return (uint8_t)ax;
}

static void dosReleaseBlock(uint16_t segment)
{
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "callw interrupt21\n\t"
                 "popw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "cc");
}

uint16_t dosLargestFreeBlock(void)
{
    uint16_t ax = 0x4800, bx = 0xFFF0;
    bool carry;
    asm volatile("callw interrupt21" : "+a"(ax), "+b"(bx), "=@ccc"(carry) : : "memory");
    if (!carry) {
        // A DOS that could grant so much has at least that much: give it straight back.
        dosReleaseBlock(ax);
        return 0xFFF0;
    }
    return bx;
}

char dosSwitchChar(void)
{
    // A DOS that does not know the call leaves DL alone: it then gives the slash.
    uint16_t ax = 0x3700, dx = '/';
    asm volatile("callw interrupt21" : "+a"(ax), "+d"(dx) : : "cc");
    return (char)dx;
}

// The parameter block of load-and-execute, in the layout DOS fixes.
struct __attribute__((packed)) ExecParameterBlock {
    uint16_t environmentSegment;        // 0: the child gets a copy of our environment
    uint16_t commandTailOffset, commandTailSegment;
    uint16_t firstFcbOffset, firstFcbSegment;
    uint16_t secondFcbOffset, secondFcbSegment;
};
static_assert(sizeof(ExecParameterBlock) == 14, "DOS reads 14 bytes");

// An unopened file control block: drive 0 (the current one) and a blank name. DOS copies
// it into the child's program segment prefix; the interpreter takes its command from
// the tail alone.
static const uint8_t blankFcb[37] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

static uint16_t programSegment(void)
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

int16_t dosExec(const char *path, const uint8_t *commandTail)
{
    uint16_t segment = programSegment();
    ExecParameterBlock block;
    block.environmentSegment = 0;
    block.commandTailOffset = (uint16_t)(uintptr_t)commandTail;
    block.commandTailSegment = segment;
    block.firstFcbOffset = (uint16_t)(uintptr_t)blankFcb;
    block.firstFcbSegment = segment;
    block.secondFcbOffset = (uint16_t)(uintptr_t)blankFcb;
    block.secondFcbSegment = segment;
    uint32_t outcome = dosExecCall(path, &block);
    if (outcome == 0)
        return 0;
    int16_t error = (int16_t)(uint16_t)outcome;
    return error != 0 ? error : -1;   // a refusal must never read as success
}

const char *sysDefaultInterpreter(void)
{
    return 0;
}

// The environment block is in a segment of its own: NAME=value entries, each ended by
// a 0 byte, and an empty entry at the end. It is read through FS, which the compiled
// code never uses.
enum { environmentLimit = 0x8000 };   // DOS keeps environments below 32 KB

static uint8_t environmentByte(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\t"
                 "movb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"((uint32_t)offset));
    return value;
}

int32_t sysGetEnv(const char *name, char *buffer, uint32_t size)
{
    uint16_t segment = pspEnvironment;
    if (segment == 0)
        return -1;
    uint16_t entry = 0;
    while (entry < environmentLimit && environmentByte(segment, entry) != 0) {
        uint16_t at = entry;
        const char *wanted = name;
        while (*wanted != 0 && environmentByte(segment, at) == (uint8_t)*wanted) {
            ++wanted;
            ++at;
        }
        bool matches = *wanted == 0 && environmentByte(segment, at) == '=';
        if (matches)
            entry = (uint16_t)(at + 1);
        uint16_t length = 0;
        while (entry + length < environmentLimit && environmentByte(segment, entry + length) != 0)
            ++length;
        if (matches) {
            if (size > 0) {
                uint16_t copied = length < size - 1 ? length : (uint16_t)(size - 1);
                for (uint16_t i = 0; i < copied; ++i)
                    buffer[i] = (char)environmentByte(segment, entry + i);
                buffer[copied] = 0;
            }
            return length;
        }
        entry = (uint16_t)(entry + length + 1);
    }
    return -1;
}

char sysPathListSeparator(void)
{
    return ';';
}

char sysDirectorySeparator(void)
{
    return '\\';
}

int16_t fileOpenRead(const char *path)
{
    uint16_t ax = 0x3D00;
    bool carry;
    asm volatile("callw interrupt21" : "+a"(ax), "=@ccc"(carry) : "d"(path) : "memory");
    return carry ? -1 : (int16_t)ax;
}

int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size)
{
    uint16_t ax = 0x3F00;
    bool carry;
    asm volatile("callw interrupt21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    return carry ? -1 : (int32_t)ax;
}

void fileClose(int16_t handle)
{
    uint16_t ax = 0x3E00;
    asm volatile("callw interrupt21" : "+a"(ax) : "b"(handle) : "cc", "memory");
}

static void dosWrite(int16_t handle, const char *bytes, uint16_t count)
{
    if (count == 0)
        return;
    uint16_t ax = 0x4000;
    asm volatile("callw interrupt21"
                 : "+a"(ax)
                 : "b"(handle), "c"(count), "d"(bytes)
                 : "cc", "memory");
}

// A text stream: every line feed goes out as carriage return and line feed.
void sysWrite(int16_t stream, const char *text, uint16_t length)
{
    uint16_t start = 0;
    for (uint16_t i = 0; i < length; ++i)
        if (text[i] == '\n') {
            dosWrite(stream, text + start, (uint16_t)(i - start));
            dosWrite(stream, "\r\n", 2);
            start = (uint16_t)(i + 1);
        }
    dosWrite(stream, text + start, (uint16_t)(length - start));
}

void sysExit(uint8_t status)
{
    // DOS closes the program's files itself. The call never comes back, so it needs
    // nothing kept.
    asm volatile("int $0x21" : : "a"((uint16_t)(0x4C00 | status)));
    __builtin_unreachable();
}

// ---------------------------------------------------------------- the data area

uintptr_t sysHeapBase(void)
{
    return (uintptr_t)heapStart;
}

uintptr_t sysStackPosition(void)
{
    uintptr_t position;
    asm volatile("movl %%esp, %0" : "=r"(position));
    return position;
}

// ---------------------------------------------------------------- the program

// DOS gives the command line as one tail; the words are split out of a copy of it, since
// the tail lies in the default transfer area. DOS has no program name to give: argv[0]
// is empty.
enum { tailLength = 127, mostWords = 64 };
static char commandWords[tailLength + 1];
static char *argumentVector[mostWords + 1];
static char programName[] = "";

static bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void dosMain(void)
{
    uint16_t count = pspCommandTail[0];
    if (count > tailLength)
        count = tailLength;
    for (uint16_t i = 0; i < count && pspCommandTail[1 + i] != '\r'; ++i)
        commandWords[i] = (char)pspCommandTail[1 + i];

    int16_t argc = 0;
    argumentVector[argc++] = programName;
    char *at = commandWords;
    for (;;) {
        while (isBlank(*at))
            *at++ = 0;
        if (*at == 0 || argc == mostWords)
            break;
        argumentVector[argc++] = at;
        while (*at != 0 && !isBlank(*at))
            ++at;
    }
    argumentVector[argc] = 0;
    sysExit((uint8_t)programMain(argc, argumentVector));
}
