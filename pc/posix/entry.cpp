// The process's entry: the layer starts in posix.cpp.
#include "posix.h"
#include "relro.h"

int main(int argc, char **argv)
{
    posixProtectRelro();
    posixRun(argc, argv, (uintptr_t)__builtin_frame_address(0));
}
