// The start of a program on the POSIX terminal layer.
#ifndef PC_POSIX_START_H
#define PC_POSIX_START_H

#include <stdint.h>

// Sets the layer up, runs programMain and ends with its status. stackTop is the frame
// address of main: the stack's use is measured from there.
[[noreturn]] void posixRun(int argc, char **argv, uintptr_t stackTop);

#endif
