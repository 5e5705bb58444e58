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
    je 2f
    cmpb $0x11, %ah
    je 2f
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
    .balign 16
hookStack:
    .skip 1024
hookStackTop:

    .section .note.GNU-stack, "", @progbits
