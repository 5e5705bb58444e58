// The start of a program on the POSIX terminal layer: the layer set up from the process
// as it was started and from the settings in the environment, then the program.
//
// The layer, by concern (each file opens with what it does and why):
//   terminal   /dev/tty, its modes, lending it and taking it back, the renderer's output,
//              raw writes, acting on signals, where the prompt comes after the end
//   linespeed  the speed of the line the terminal is on, which the pacer fits the reveal to
//   input      terminal bytes to keys: the byte buffer and the lone Esc's wait (pure)
//   keys       the key decoder (pure; the PC's key codes in pc/host/pckeys, shared with
//              Windows)
//   render     the renderer (pure), glyphs the code page 437 glyphs
//   pacer      the title's reveal at a visible speed (pure; pc/host, shared with Windows)
//   signals    the handlers, the wake-up pipe, the waits and the clock
//   commands   the command started and waited for, the terminal lent to it
//   companion  the commands' environment: the companion programs' directory in PATH
//   files      files read only, pipes with a time limit
//   trust      whether a menu file that the search finds may be used: none that another
//              user could have written, judged on the descriptor that is then read
//   streams    standard output and error on the screen or as they are, redirected input
//   memory     the data area and the room a command could have
//   blocks     the large blocks (data area, shadow, output buffer) and what of them goes
//              back to the system while the program waits
//   services   the PC services of pc/pc.h over all of these (the video services and
//              the extended key's two reads in pc/host/hostservices, shared with Windows)
//   settings   the colour mode that TERM asks for (the numbers and the pace are read by
//              pc/host/settings.h, alike in the Windows layer)
//   relro      the load-time pointer tables made read-only where the start does not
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
