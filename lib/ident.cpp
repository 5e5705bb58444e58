// Which release a program image comes from. The programs take no switch that would
// show it (a first argument beginning with '-' is the free-space switch), so the image
// carries it as a what(1) string: "@(#)menu 1.0.0". Kept by the linker although nothing
// refers to it; the build gives PROGRAM_IDENT ("menu 1.0.0") per program.
#ifndef PROGRAM_IDENT
#error "PROGRAM_IDENT names the program and its version"
#endif

extern const char programIdent[];
#ifdef __ELF__
__attribute__((used, retain))
#else
// A PE link knows no retain: the Windows build names the symbol to the linker instead.
__attribute__((used))
#endif
const char programIdent[] = "@(#)" PROGRAM_IDENT;
