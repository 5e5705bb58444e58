// The start of a program on the Windows console: the layer set up from the process as
// it was started and from the settings in the environment, then the program. No C
// runtime: this is the image's entry, and the command line is split here.
//
// The layer, by concern (each file opens with what it does and why):
//   console    CONOUT$ and CONIN$, their modes, lending them and taking them back
//   screen     the screen model's changes written to the console, the border
//   input      key events and Ctrl-C control events, the clock and the waits they cut short
//   keys       a key event to the PC's key code (pure)
//   commands   the command started and waited for, the console lent to it
//   files      files read only
//   streams    standard output and error on the screen or as they are, redirected input
//   memory     the data area and the room a command could have
//   text       UTF-8 and code page 437 to the system's UTF-16, the environment
//   words      the command line's words
//   services   the PC services of pc/pc.h over all of these and the shared ones
#include "../host/hostservices.h"
#include "../host/pacer.h"
#include "../host/screenmodel.h"
#include "../host/settings.h"
#include "../pc.h"
#include "console.h"
#include "input.h"
#include "memory.h"
#include "text.h"
#include "words.h"

extern "C" [[noreturn]] void winStart(void);

namespace {

// The program's name for its messages: the last part of argv[0], without ".exe", in
// lower case, as the other platforms name it.
const char *baseName(const char *path)
{
    static char name[32];
    const char *start = path;
    for (const char *p = path; *p != 0; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            start = p + 1;
    int n = 0;
    while (start[n] != 0 && start[n] != '.' && n < (int)sizeof name - 1) {
        char c = start[n];
        name[n++] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    }
    name[n] = 0;
    return n > 0 ? name : "menu";
}

int configuredPace()
{
    static char value[32];
    int32_t length = environmentValue("MENU_PACE", value, sizeof value);
    // Unset, or longer than any setting: the default.
    if (length < 0 || length >= (int32_t)sizeof value)
        return defaultPace;
    return paceSetting(value);
}

} // namespace

extern "C" void winStart(void)
{
    setStackBase((uintptr_t)__builtin_frame_address(0));
    startClock();
    installControls();
    giveBackOnFault();
    hostVideoInit(configuredPace());

    int argc = splitCommandLine(GetCommandLineW());
    if (argc > 0)
        programName = baseName(argumentVector[0]);
    modelReset();
    screenModel.dirtyRows = 0;
    screenModel.borderDirty = 0;
    // No shell's conventions and no login here: the PC's command line, with the long
    // options that the programs' host start reads.
    HostStart host = {false, false, 0, programName, WIN_VERSION};
    int16_t status = programHostMain((int16_t)argc, argumentVector, &host);
    sysExit((uint8_t)status);
}
