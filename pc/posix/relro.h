// The part of the program's image that is written only while the program is loaded
// (pointer tables, constructors' lists) made read-only once it is, where nothing else does
// it: the dynamic linker and glibc's static start do, musl's static start does not.
#ifndef PC_POSIX_RELRO_H
#define PC_POSIX_RELRO_H

// Applies the program's PT_GNU_RELRO segment; nothing when it has none (a build linked
// with -z norelro) or when it is already read-only.
void posixProtectRelro(void);

#endif
