// Start-up code, the interrupt calls and the call that runs another program. Real mode,
// 16-bit code; the C++ side is 16-bit code that uses 32-bit registers and addresses its
// stack through the whole of ESP, so ESP is always set as a whole.
    .code16

    .section .startup, "ax"
    .globl _start
_start:
    cld

    // The data area ends dataAreaBytes above its start, or where the memory that DOS
    // gave us ends, if that comes first.
    movw %cs, %ax
    movw pspMemoryTop, %bx
    subw %ax, %bx
    cmpw $keptParagraphs, %bx
    jbe 1f
    movw $keptParagraphs, %bx
1:  cmpw $neededParagraphs, %bx
    jb tooLittleMemory

    // The stack at the top of the data area, in one move so that an interrupt always
    // finds a whole stack pointer.
    movzwl %bx, %eax
    shll $4, %eax
    movl %eax, %esp

    pushw %cs
    popw %es
    movw $bssStart, %di
    movw $bssEnd, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    // Everything above the data area goes back to DOS, for the programs we start.
    movb $0x4A, %ah
    callw interrupt21

    calll dosMain
    movw $0x4C01, %ax
    int $0x21

tooLittleMemory:
    movw $0x4002, %ax
    movw $2, %bx
    movw $tooLittleMessageEnd - tooLittleMessage, %cx
    movw $tooLittleMessage, %dx
    callw interrupt21
    movw $0x4C01, %ax
    int $0x21

tooLittleMessage:
    .ascii "not enough memory\r\n"
tooLittleMessageEnd:

// Every interrupt call that comes back, from C++ or from here, goes through one of these
// (callw interruptNN, with the registers the service takes): a new one gets its own
// entry here. The PC's conventions promise only what a 16-bit program can see, and a
// 386-aware BIOS, memory manager or resident program may change the upper halves of the
// 32-bit registers in which the compiled code keeps its values across the call. So the
// call gives back AX, BX, CX, DX and the flags as the service left them, and keeps
// everything else as it was: the 32-bit registers but for those four low halves, SI,
// DI, BP, DS and ES (some BIOSes lose BP and DS in the scroll service), and ESP as a
// whole. A service that gives back more (a segment in ES, a value in SI) needs an entry
// of its own. The calls that never come back (end, stay resident) and load-and-execute,
// which keeps everything itself, are made in place.
    .section .text.interrupt, "ax"
    .globl interrupt10, interrupt16, interrupt21, interrupt28, interrupt2F, interrupt33
interrupt10:
    pushal
    pushw %ds
    pushw %es
    int $0x10
    jmp interruptReturn
interrupt16:
    pushal
    pushw %ds
    pushw %es
    int $0x16
    jmp interruptReturn
interrupt28:
    pushal
    pushw %ds
    pushw %es
    int $0x28
    jmp interruptReturn
interrupt2F:
    pushal
    pushw %ds
    pushw %es
    int $0x2F
    jmp interruptReturn
interrupt33:
    pushal
    pushw %ds
    pushw %es
    int $0x33
    jmp interruptReturn
interrupt21:
    pushal
    pushw %ds
    pushw %es
    int $0x21
interruptReturn:
    // Nothing from here on changes the flags.
    movzwl %sp, %esp
    popw %es
    popw %ds
    movw %sp, %bp
    movw %ax, 28(%bp)
    movw %cx, 24(%bp)
    movw %dx, 20(%bp)
    movw %bx, 16(%bp)
    popal
    retw

// uint32_t dosExecCall(const char *path, const void *parameterBlock), cdecl:
// 0 when the program was loaded, has run and has ended; 0x10000 + the DOS error code
// when DOS refused to load it.
    .section .text.dosExecCall, "ax"
    .globl dosExecCall
dosExecCall:
    pushal
    movl 36(%esp), %edx
    movl 40(%esp), %ebx
    movw %ss, %cs:execSavedStackSegment
    movl %esp, %cs:execSavedStackPointer
    movw $0x4B00, %ax
    int $0x21
    // DOS 2 keeps none of our registers but CS and IP across this call.
    cli
    movw %cs:execSavedStackSegment, %ss
    movl %cs:execSavedStackPointer, %esp
    sti
    movw %cs, %cx
    movw %cx, %ds
    movw %cx, %es
    cld
    jc 1f
    xorl %eax, %eax
    jmp 2f
1:  movzwl %ax, %eax
    orl $0x10000, %eax
2:  movl %eax, 28(%esp)
    popal
    retl

    .bss
    .balign 4
execSavedStackPointer:
    .skip 4
execSavedStackSegment:
    .skip 2
    .section .note.GNU-stack, "", @progbits
