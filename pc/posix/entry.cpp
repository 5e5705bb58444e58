// The process's entry: the layer starts in start.cpp.
#include "start.h"
#include "relro.h"

int main(int argc, char **argv)
{
    posixProtectRelro();
    posixRun(argc, argv, (uintptr_t)__builtin_frame_address(0));
}
