// notice's start on a host system: it takes no arguments there either.
#include "../pc/pc.h"

int16_t programHostMain(int16_t argc, char **argv, const HostStart *)
{
    return programMain(argc, argv);
}
