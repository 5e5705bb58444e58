// The resident part of CLOBBER: a 386-aware BIOS or resident program as the PC's
// conventions allow it to be. A call made by the program being run (its code segment is
// the current program's) goes on to the service before and comes back with the 16-bit
// registers, DS, ES and the flags the service gave back, but with the upper halves of
// EAX, EBX, ECX, EDX, ESI, EDI, EBP and ESP changed, and FS and GS. Every other call
// (DOS's own, the key feeder's) goes on to the service as if CLOBBER were not there.
    .code16
    .text

    .macro hook vector
    .globl hook\vector
hook\vector:
    pushfw
    pushw %ax
    pushw %bx
    pushw %bp
    movw %sp, %bp
    movb $0x62, %ah               // the current program's segment (DOS 3 or later)
    pushfw
    lcallw *%cs:previous21
    cmpw %bx, 10(%bp)             // the caller's CS, behind BP, BX, AX, flags and IP
    popw %bp
    popw %bx
    popw %ax
    je 1f
    popfw
    ljmpw *%cs:previous\vector
1:  popfw
    pushfw
    lcallw *%cs:previous\vector
    jmp clobber
    .endm

    hook 10
    hook 16
    hook 21
    hook 33

clobber:
    // The flags go back as the service left them, but for IF and TF, which stay the
    // caller's (the service ran with them cleared by the interrupt).
    pushfw
    pushw %bp
    pushw %ax
    movw %sp, %bp
    movw 4(%bp), %ax              // the service's flags, behind AX and BP
    andw $0xFCFF, %ax
    andw $0x0300, 10(%bp)         // the caller's, behind those and IP and CS
    orw %ax, 10(%bp)
    popw %ax
    popw %bp
    popfw
    // From here on the flags are the interrupt frame's. FS and GS, which no convention
    // of the 8086's time knows, come back changed too.
    pushw $0xF5F5
    popw %fs
    pushw $0x6565
    popw %gs
    xorl $0xDEAD0000, %eax
    xorl $0xBEEF0000, %ebx
    xorl $0xFACE0000, %ecx
    xorl $0xC0DE0000, %edx
    xorl $0xD00D0000, %esi
    xorl $0xF00D0000, %edi
    xorl $0xCAFE0000, %ebp
    xorl $0xBAD00000, %esp
    cmpb $0, %cs:clobberAx
    je 2f
    // A resident that breaks the 16-bit conventions too, for the tests to catch.
    xorw $0x0001, %ax
2:  iret

    .section .note.GNU-stack, "", @progbits
