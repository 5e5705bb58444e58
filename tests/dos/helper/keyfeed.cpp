// KEYFEED: the DOS side of the DOSBox tests.
//
//   KEYFEED script folder   stays resident: every time a program waits for a key
//                           (interrupt 16h, 00h or 10h), the text screen is saved to
//                           folder\Snnn.SCR and the next key of the script is given;
//                           once the script is used up, every wait (and every look,
//                           01h or 11h) gets Esc.
//   KEYFEED script folder mouse
//                           the same, and the mouse driver (interrupt 33h) is ours,
//                           acting out the mouse script: each act happens at the look
//                           for a key (01h or 11h) once its number of keys has been
//                           given, and the screen is saved then (function 01h, key 0)
//                           as at a wait; the look finds no key. The driver counts as
//                           any does: reset (00h), pointer (01h, 02h), state (03h, the
//                           wheel's turns in BH), presses (05h) and the wheel (11h).
//   KEYFEED script folder NONE
//                           the same, with no mouse driver: the vector leads to an IRET.
//   KEYFEED /S file         saves the screen to file now, as a wait for a key would.
//   KEYFEED /E paragraphs   takes memory and stays resident with it, so that the
//                           largest free block is that many paragraphs (or a few
//                           less: DOS keeps a paragraph of its own at each block).
//   KEYFEED /M file         writes to file the memory picture seen from here: the
//                           largest free block and, for this program, its parent and
//                           its grandparent, the segment and size of each one's memory.
//
// The script is a file of 16-bit key codes, low byte first. A saved screen is 4000
// bytes of B800:0000 (character, attribute for each of the 80 x 25 cells) followed by
// the cursor column and row of page 0, the last border colour set through 10h/0Bh
// (FFh before any), the function asked for, and the key given (low byte first).
// A mouse script is of 4 words an act: the keys given before it, the kind (0 press,
// 1 release, 2 wheel) with the button (0 left, 1 right, 2 middle) in the high byte, the
// cell (row high, column low) and the wheel's turns (signed, positive towards the user).
#include "pc/pc.h"
#include "tests/dos/helper/vectors.h"

extern "C" {
// Shared with hooks.S.
uint16_t keys[1024];
uint16_t keyCount;
uint16_t nextKey;
uint8_t borderColour = 0xFF;
uint32_t previousKeyboard;
uint32_t previousVideo;
uint32_t previousDos;
void dosHook(void);
void keyboardHook(void);
void videoHook(void);
uint16_t serveKey(uint32_t function) __attribute__((cdecl, regparm(0)));
// The mouse's side: the registers of the call in and out; for a look at the keyboard
// (0x16), whether a key is there.
uint16_t hookRegisters[4];   // AX, BX, CX, DX
uint8_t mouseScripted;
void mouseHook(void);
void noMouseHook(void);
uint16_t serveHook(uint32_t which) __attribute__((cdecl, regparm(0)));

extern uint8_t bssEnd[];
extern const uint16_t pspParent;
}

enum { escKey = 0x011B, screenBytes = 4000 };

static char snapshotName[80];
static uint16_t snapshotDigits;   // where the three digits of the number stand
static uint16_t snapshotCount;

// ---------------------------------------------------------------- DOS calls of our own
// Through the interrupt entries of pc/dos/start.S, as the programs' own calls are.

static int16_t createFile(const char *path)
{
    uint16_t ax = 0x3C00;
    bool carry;
    asm volatile("callw interrupt21" : "+a"(ax), "=@ccc"(carry) : "c"(0), "d"(path) : "memory");
    return carry ? -1 : (int16_t)ax;
}

static void writeFar(int16_t handle, uint16_t segment, uint16_t offset, uint16_t count)
{
    uint16_t ax = 0x4000;
    asm volatile("pushw %%ds\n\t"
                 "movw %w1, %%ds\n\t"
                 "callw interrupt21\n\t"
                 "popw %%ds"
                 : "+a"(ax)
                 : "r"(segment), "b"(handle), "c"(count), "d"(offset)
                 : "cc", "memory");
}

static uint16_t ourSegment(void)
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

static void writeNear(int16_t handle, const void *bytes, uint16_t count)
{
    writeFar(handle, ourSegment(), (uint16_t)(uintptr_t)bytes, count);
}

// The resident copy's segment, from its answer to a keyboard call of its own (hooks.S,
// keyfeedQuery); a BIOS does not answer "KF" to a function it does not know.
static bool residentSegment(uint16_t *segment)
{
    uint16_t ax = 0xF04B, bx = 0;
    asm volatile("callw interrupt16" : "+a"(ax), "+b"(bx) : : "cc");
    *segment = bx;
    return ax == 0x464B;
}

// The segment of the new block, or 0.
static uint16_t allocate(uint16_t paragraphs)
{
    uint16_t ax = 0x4800;
    bool carry;
    asm volatile("callw interrupt21" : "+a"(ax), "=@ccc"(carry) : "b"(paragraphs) : "memory");
    return carry ? 0 : ax;
}

[[noreturn]] static void stayResident(uint16_t paragraphs)
{
    // Never comes back: made in place.
    asm volatile("int $0x21" : : "a"(0x3100), "d"(paragraphs));
    __builtin_unreachable();
}

// ---------------------------------------------------------------- the resident part

static void saveScreenTo(const char *path, uint8_t function, uint16_t key)
{
    int16_t handle = createFile(path);
    if (handle < 0)
        return;
    writeFar(handle, 0xB800, 0, screenBytes);
    writeFar(handle, 0x0040, 0x0050, 2);
    uint8_t tail[4] = {borderColour, function, (uint8_t)key, (uint8_t)(key >> 8)};
    writeNear(handle, tail, sizeof tail);
    fileClose(handle);
}

static void saveScreen(uint8_t function, uint16_t key)
{
    uint16_t number = snapshotCount++;
    snapshotName[snapshotDigits] = (char)('0' + number / 100 % 10);
    snapshotName[snapshotDigits + 1] = (char)('0' + number / 10 % 10);
    snapshotName[snapshotDigits + 2] = (char)('0' + number % 10);
    saveScreenTo(snapshotName, function, key);
}

uint16_t serveKey(uint32_t function)
{
    uint16_t key = nextKey < keyCount ? keys[nextKey++] : (uint16_t)escKey;
    saveScreen((uint8_t)function, key);
    return key;
}

// ---------------------------------------------------------------- the scripted mouse

struct MouseAct {
    uint16_t afterKeys, kind, cell;
    int16_t turns;
};

static MouseAct acts[256];
static uint16_t actCount, nextAct;

static struct {
    uint16_t down, x, y;
    int16_t wheel;
    bool wheelOn;
    uint16_t presses[3], pressX[3], pressY[3];
} driver;

static void act(const MouseAct &a)
{
    driver.x = (uint16_t)((a.cell & 0xFF) * 8);
    driver.y = (uint16_t)((a.cell >> 8) * 8);
    uint16_t button = (uint16_t)(a.kind >> 8) > 2 ? 0 : (uint16_t)(a.kind >> 8);
    switch (a.kind & 0xFF) {
    case 0:
        driver.down = (uint16_t)(driver.down | 1u << button);
        ++driver.presses[button];
        driver.pressX[button] = driver.x;
        driver.pressY[button] = driver.y;
        break;
    case 1:
        driver.down = (uint16_t)(driver.down & ~(1u << button));
        break;
    default:
        driver.wheel = (int16_t)(driver.wheel + a.turns);
        break;
    }
}

uint16_t serveHook(uint32_t which)
{
    uint16_t *r = hookRegisters;
    if (which == 0x16) {
        if (nextAct < actCount && acts[nextAct].afterKeys <= nextKey) {
            saveScreen(0x01, 0);
            act(acts[nextAct++]);
            return 0;
        }
        r[0] = nextKey < keyCount ? keys[nextKey] : (uint16_t)escKey;
        return 1;
    }
    switch (r[0]) {
    case 0x0000: {
        uint16_t x = driver.x, y = driver.y, down = driver.down;
        for (uint16_t i = 0; i < sizeof driver; ++i)
            ((uint8_t *)&driver)[i] = 0;
        driver.x = x;
        driver.y = y;
        driver.down = down;
        r[0] = 0xFFFF;
        r[1] = 2;
        break;
    }
    case 0x0003: {
        int16_t turns = driver.wheelOn ? driver.wheel : 0;
        driver.wheel = 0;
        r[1] = (uint16_t)((uint8_t)turns << 8 | (driver.down & 0xFF));
        r[2] = driver.x;
        r[3] = driver.y;
        break;
    }
    case 0x0005: {
        uint16_t b = r[1] > 2 ? 0 : r[1];
        r[0] = driver.down;
        r[1] = driver.presses[b];
        r[2] = driver.pressX[b];
        r[3] = driver.pressY[b];
        driver.presses[b] = 0;
        break;
    }
    case 0x0011:
        driver.wheelOn = true;
        r[0] = 0x574D;
        r[1] = 0;
        r[2] = 1;
        break;
    default:   // the pointer: there is none to draw
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- installing

static void writeText(int16_t handle, const char *text)
{
    uint16_t length = 0;
    while (text[length] != 0)
        ++length;
    writeNear(handle, text, length);
}

static void writeNumber(int16_t handle, uint16_t value)
{
    char digits[6];
    int16_t at = sizeof digits;
    do {
        digits[--at] = (char)('0' + value % 10);
        value = (uint16_t)(value / 10);
    } while (value != 0);
    writeNear(handle, digits + at, (uint16_t)(sizeof digits - at));
}

// One line per program: "<role> <PSP segment> <paragraphs of its memory block>".
static void writeOwner(int16_t handle, const char *role, uint16_t psp)
{
    writeText(handle, role);
    writeText(handle, " ");
    writeNumber(handle, psp);
    writeText(handle, " ");
    writeNumber(handle, farWord((uint16_t)(psp - 1), 3));
    writeText(handle, "\r\n");
}

static int16_t probeMemory(const char *path)
{
    int16_t handle = createFile(path);
    if (handle < 0)
        return 2;
    writeText(handle, "free ");
    writeNumber(handle, dosLargestFreeBlock());
    writeText(handle, "\r\n");
    uint16_t self = ourSegment();
    uint16_t parent = pspParent;
    uint16_t grandparent = farWord(parent, 0x16);
    writeOwner(handle, "self", self);
    writeOwner(handle, "parent", parent);
    writeOwner(handle, "grandparent", grandparent);
    fileClose(handle);
    return 0;
}

static uint16_t numberOf(const char *text)
{
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = (uint16_t)(value * 10 + (*text - '0'));
    return value;
}

static int16_t takeMemory(uint16_t leave)
{
    uint16_t largest = dosLargestFreeBlock();
    if (largest <= leave + 1 || allocate((uint16_t)(largest - leave - 1)) == 0) {
        sysWrite(2, "KEYFEED: cannot take memory\n", 28);
        return 2;
    }
    // Keep our own block whole, so that no hole opens below the block just taken.
    stayResident(farWord((uint16_t)(ourSegment() - 1), 3));
}

int16_t programMain(int16_t argc, char **argv)
{
    if (argc == 3 && argv[1][0] == '/') {
        char option = (char)(argv[1][1] & ~0x20);
        if (option == 'M')
            return probeMemory(argv[2]);
        if (option == 'E')
            return takeMemory(numberOf(argv[2]));
        if (option == 'S') {
            // The resident copy knows the border colour. It is this same image, so its
            // values stand at the same offsets in the segment it answers with.
            uint16_t resident;
            if (residentSegment(&resident))
                borderColour = (uint8_t)farWord(resident, (uint16_t)(uintptr_t)&borderColour);
            saveScreenTo(argv[2], 0xFF, 0);
            return 0;
        }
    }
    if (argc != 3 && argc != 4) {
        static const char usage[] = "usage: KEYFEED script folder [mouse|NONE] | KEYFEED /S file | KEYFEED /M file\n";
        sysWrite(2, usage, sizeof usage - 1);
        return 2;
    }

    int16_t script = fileOpenRead(argv[1]);
    if (script < 0) {
        sysWrite(2, "KEYFEED: no script\n", 19);
        return 2;
    }
    int32_t got = fileReadRaw(script, keys, sizeof keys);
    fileClose(script);
    keyCount = got > 0 ? (uint16_t)(got / 2) : 0;

    uint16_t length = 0;
    for (const char *folder = argv[2]; *folder != 0 && length < 60; ++folder)
        snapshotName[length++] = *folder;
    if (length > 0 && snapshotName[length - 1] != '\\')
        snapshotName[length++] = '\\';
    snapshotName[length++] = 'S';
    snapshotDigits = length;
    const char *rest = "000.SCR";
    for (uint16_t i = 0; rest[i] != 0; ++i)
        snapshotName[length++] = rest[i];

    if (argc == 4) {
        const char *m = argv[3];
        if ((m[0] & ~0x20) == 'N' && (m[1] & ~0x20) == 'O' && (m[2] & ~0x20) == 'N' &&
            (m[3] & ~0x20) == 'E' && m[4] == 0) {
            setVector(0x33, noMouseHook);
        } else {
            int16_t mouse = fileOpenRead(m);
            if (mouse < 0) {
                sysWrite(2, "KEYFEED: no mouse script\n", 25);
                return 2;
            }
            int32_t bytes = fileReadRaw(mouse, acts, sizeof acts);
            fileClose(mouse);
            actCount = bytes > 0 ? (uint16_t)(bytes / sizeof(MouseAct)) : 0;
            mouseScripted = 1;
            setVector(0x33, mouseHook);
        }
    }

    previousKeyboard = getVector(0x16);
    previousVideo = getVector(0x10);
    setVector(0x16, keyboardHook);
    setVector(0x10, videoHook);
    previousDos = getVector(0x21);
    setVector(0x21, dosHook);
    stayResident((uint16_t)(((uintptr_t)bssEnd + 15) / 16));
}
