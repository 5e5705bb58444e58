// The resident part of the test helper: the keyboard service (interrupt 16h) serves
// scripted keys, and the video service (interrupt 10h) is watched for the border colour.
    .code16
    .text

    keyfeedQuery = 0xF04B
    keyfeedAnswer = 0x464B

    .globl keyboardHook
keyboardHook:
    cmpb $0x00, %ah
    je 1f
    cmpb $0x10, %ah
    je 1f
    cmpb $0x01, %ah
    je 6f
    cmpb $0x11, %ah
    je 6f
    cmpw $keyfeedQuery, %ax
    je 5f
3:  ljmpw *%cs:previousKeyboard

    // Are we there? AX = "KF" and BX = our segment, for KEYFEED /S, which cannot find
    // us by the vector when another resident program has hooked it after us.
5:  movw $keyfeedAnswer, %ax
    movw %cs, %bx
    iret

    // Wait for a key: the next one of the script, after the screen has been saved.
1:  cmpb $0, %cs:hookBusy
    jne 3b
    movb $1, %cs:hookBusy
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ss, %cs:callerStackSegment
    movl %esp, %cs:callerStackPointer
    movw %cs, %bx
    cli
    movw %bx, %ss
    movl $hookStackTop, %esp
    sti
    movw %bx, %ds
    movw %bx, %es
    cld
    movzbl %ah, %eax
    pushl %eax
    calll serveKey
    cli
    movw %cs:callerStackSegment, %ss
    movl %cs:callerStackPointer, %esp
    // Only AX changes: it goes into the AX of the registers saved by pushal. The caller's
    // stack is addressed through SP alone, as the pushes did: the upper half of its ESP
    // is nobody's.
    movw %sp, %bp
    movw %ax, 8+28(%bp)
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movb $0, %cs:hookBusy
    iret

    // Is a key waiting? The script's next key, or the Esc that every wait gets once
    // the script is used up.
2:  pushw %bx
    movw %cs:nextKey, %bx
    movw $0x011B, %ax
    cmpw %cs:keyCount, %bx
    jae 5f
    shlw $1, %bx
    movw %cs:keys(%bx), %ax
5:  popw %bx
    pushw %bp
    movw %sp, %bp
    andw $0xFFBF, 6(%bp)      // clear ZF in the flags that iret takes back
    popw %bp
    iret

    // DOS's input status (21h, 0Bh): a script's key waits as a typed one would. DOSBox
    // answers it from the BIOS's buffer without asking 16h, so it is answered here.
    // A look with the scripted mouse: the C side decides between an act and a key.
6:  cmpb $0, %cs:mouseScripted
    je 2b
    cmpb $0, %cs:hookBusy
    jne 2b
    movb $0x16, %cs:hookWhich
    jmp callC

    // The scripted mouse driver.
    .globl mouseHook
mouseHook:
    cmpb $0, %cs:hookBusy
    je 1f
    iret
1:  movb $0x33, %cs:hookWhich
    jmp callC

    // No mouse driver: a vector that leads nowhere.
    .globl noMouseHook
noMouseHook:
    iret

    // serveHook(which) on our own stack with the caller's AX, BX, CX and DX in
    // hookRegisters, which go back into them; for a look, ZF as serveHook says.
callC:
    movb $1, %cs:hookBusy
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ax, %cs:hookRegisters
    movw %bx, %cs:hookRegisters+2
    movw %cx, %cs:hookRegisters+4
    movw %dx, %cs:hookRegisters+6
    movw %ss, %cs:callerStackSegment
    movl %esp, %cs:callerStackPointer
    movw %cs, %bx
    cli
    movw %bx, %ss
    movl $hookStackTop, %esp
    sti
    movw %bx, %ds
    movw %bx, %es
    cld
    movzbl %cs:hookWhich, %eax
    pushl %eax
    calll serveHook
    movb %al, %cs:hookKeyThere
    cli
    movw %cs:callerStackSegment, %ss
    movl %cs:callerStackPointer, %esp
    movw %sp, %bp
    movw %cs:hookRegisters, %ax
    movw %ax, 8+28(%bp)
    movw %cs:hookRegisters+2, %ax
    movw %ax, 8+16(%bp)
    movw %cs:hookRegisters+4, %ax
    movw %ax, 8+24(%bp)
    movw %cs:hookRegisters+6, %ax
    movw %ax, 8+20(%bp)
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movb $0, %cs:hookBusy
    cmpb $0x16, %cs:hookWhich
    jne 8f
    pushw %bp
    movw %sp, %bp
    orw $0x0040, 6(%bp)       // ZF set: no key ...
    cmpb $0, %cs:hookKeyThere
    je 7f
    andw $0xFFBF, 6(%bp)      // ... or clear: this one
7:  popw %bp
8:  iret

    .globl dosHook
dosHook:
    cmpb $0x0B, %ah
    jne 1f
    movb $0xFF, %al
    iret
1:  ljmpw *%cs:previousDos

    .globl videoHook
videoHook:
    cmpb $0x0B, %ah
    jne 1f
    testb %bh, %bh
    jne 1f
    movb %bl, %cs:borderColour
1:  ljmpw *%cs:previousVideo

    .bss
    .balign 4
callerStackPointer:
    .skip 4
callerStackSegment:
    .skip 2
hookBusy:
    .skip 1
hookWhich:
    .skip 1
hookKeyThere:
    .skip 1
    .balign 16
hookStack:
    .skip 1024
hookStackTop:

    .section .note.GNU-stack, "", @progbits
