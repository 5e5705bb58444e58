// The environment of the commands menu runs: the program's own, with the directory of
// its companion programs first in PATH in builds that install them apart (companion.cpp).
#ifndef PC_POSIX_COMPANION_H
#define PC_POSIX_COMPANION_H

// Once, at the start, while the environment is the one the program was given.
void posixPrepareCommandEnvironment();
// The environment the commands are started with.
char **posixCommandEnvironment();

#endif
