// The start of a program on the POSIX terminal layer: the layer set up from the process
// as it was started and from the settings in the environment, then the program.
//
// The layer, by concern: the terminal's files are the tty-* family (tty-device its life,
// tty-console the Linux console's question, tty-write the writes and messages,
// tty-output the buffer, tty-render and tty-glyphs the renderer, tty-sequences.h the
// sequences in the layer's own words, tty-profile with tty-terminfo and tty-tparm what
// the terminal can do, tty-input and tty-keys the pure decoder, tty-keyboard the keys
// held and mouse reports counted, tty-speed the line's speed); the rest are the
// process's (signals, commands, companion, files, trust, streams, memory, blocks,
// relro, settings) and services, the PC services over all of them. Each file opens with
// what it does and why; README.md has the map.
#include <stdlib.h>
#include <string.h>

#include "../host/screenmodel.h"
#include "../host/settings.h"
#include "../pc.h"
#include "companion.h"
#include "files.h"
#include "tty-input.h"
#include "memory.h"
#include "start.h"
#include "services.h"
#include "signals.h"
#include "streams.h"
#include "tty-device.h"
#include "trust.h"
#include "tty-write.h"

#ifndef PC_POSIX_LOGIN_MENU_FILE
#define PC_POSIX_LOGIN_MENU_FILE "/usr/local/etc/vt7100/vt7100.dat"
#endif
#ifndef PC_POSIX_VERSION
#define PC_POSIX_VERSION "unknown"
#endif

namespace {

// Fixed when the program is built (the Debian package: /etc/vt7100/vt7100.dat).
const char loginMenuFile[] = PC_POSIX_LOGIN_MENU_FILE;

void configure()
{
    configureTerminal();
    int escapeWaitMs = numberSetting(getenv("ESCDELAY"), defaultEscapeWaitMs);
    int pace = paceSetting(getenv("MENU_PACE"));
    setUpServices(pace, escapeWaitMs);
    setPipeWait(numberSetting(getenv("MENU_PIPE_TIMEOUT"), defaultPipeWaitMs));
    setIdleLogout(numberSetting(getenv("TMOUT"), 0));
}

} // namespace

void posixRun(int argc, char **argv, uintptr_t stackTop)
{
    setStackBase(stackTop);
    HostStart host = {true, false, loginMenuFile, programName, PC_POSIX_VERSION};
    if (argc > 0 && argv[0] != 0 && argv[0][0] != 0) {
        const char *slash = strrchr(argv[0], '/');
        programName = slash != 0 ? slash + 1 : argv[0];
        // A login starts its shell as "-name": the messages still name the program.
        host.login = argv[0][0] == '-';
        if (host.login && programName == argv[0])
            ++programName;
        if (programName[0] == 0)
            programName = host.name;
        host.name = programName;
    }
    if (host.login)
        trustOnly(loginMenuFile);
    openTerminal();
    lookAtStreams();
    installSignals();
    configure();
    posixPrepareCommandEnvironment();
    modelReset();
    int16_t count = argc > 0x7FFF ? (int16_t)0x7FFF : (int16_t)argc;
    int16_t status = programHostMain(count, argv, &host);
    sysExit((uint8_t)status);
}
