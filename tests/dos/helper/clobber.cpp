// CLOBBER: a resident program of the DOSBox tests that uses the 32-bit registers as
// freely as the PC's conventions let a BIOS or resident program use them.
//
//   CLOBBER      stays resident: after every call to interrupts 10h, 16h, 21h and 33h
//                that the program being run makes, the upper halves of the 32-bit
//                general registers (ESP's too) and FS and GS come back changed; the
//                16-bit registers, DS, ES and the flags are what the service gave back
//                (clobber.S).
//   CLOBBER /A   the same, and AX comes back with its lowest bit changed: a resident
//                that breaks the 16-bit conventions as well, which the tests must notice.
#include "pc/pc.h"
#include "tests/dos/helper/vectors.h"

extern "C" {
// Shared with clobber.S.
uint32_t previous10, previous16, previous21, previous33;
uint8_t clobberAx;
void hook10(void);
void hook16(void);
void hook21(void);
void hook33(void);

extern uint8_t bssEnd[];
}

static void hookVector(uint8_t number, uint32_t *previous, void (*handler)(void))
{
    *previous = getVector(number);
    if (*previous != 0)   // no mouse driver, say: nothing to go on to
        setVector(number, handler);
}

int16_t programMain(int16_t argc, char **argv)
{
    if (argc == 2 && argv[1][0] == '/' && (argv[1][1] & ~0x20) == 'A' && argv[1][2] == 0)
        clobberAx = 1;
    else if (argc != 1) {
        static const char usage[] = "usage: CLOBBER [/A]\n";
        sysWrite(2, usage, sizeof usage - 1);
        return 2;
    }
    // 21h first: every hook asks the one before it for the current program.
    hookVector(0x21, &previous21, hook21);
    if (previous21 == 0)
        return 2;
    hookVector(0x10, &previous10, hook10);
    hookVector(0x16, &previous16, hook16);
    hookVector(0x33, &previous33, hook33);
    uint16_t paragraphs = (uint16_t)(((uintptr_t)bssEnd + 15) / 16);
    asm volatile("int $0x21" : : "a"(0x3100), "d"(paragraphs));   // never comes back
    __builtin_unreachable();
}
