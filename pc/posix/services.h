// The PC services over this folder's modules.
#ifndef PC_POSIX_SERVICES_H
#define PC_POSIX_SERVICES_H

// The reveal's pace (cells a second, 0 for none) and the lone Esc's wait (ms), after
// configureTerminal.
void setUpServices(int pace, int escapeWaitMs);
// TMOUT: seconds without a key at menu's bar before it leaves as with Esc (0: never).
void setIdleLogout(int seconds);

#endif
