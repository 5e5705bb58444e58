# Toolchain of the release build: menu and notice as small static programs.
#
#   cmake -S . -B build-release -DCMAKE_TOOLCHAIN_FILE=cmake/musl.cmake \
#         -DMENU_TESTS=OFF -DCMAKE_BUILD_TYPE=MinSizeRel
#
# The programs need nothing of the hosted C++ runtime, only the C library, so C++ is
# compiled by g++ and linked by gcc: no libstdc++ and no unwinder go in. With musl
# (Debian's musl-tools) both steps take the musl-gcc specs file, which puts musl's
# headers, start files and libc.a in place of the system's. Without musl the system C
# library is linked instead, statically when its static archive is installed, else
# dynamically. MENU_LIBC says which: musl-static, system-static or system-dynamic.

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Archives of link-time-optimised objects need the archiver that indexes them.
set(CMAKE_AR gcc-ar)
set(CMAKE_RANLIB gcc-ranlib)

# The specs file: MUSL_SPECS when given, else where the packages put it.
if(NOT MUSL_SPECS)
    execute_process(COMMAND gcc -dumpmachine OUTPUT_VARIABLE _menu_triple
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "-gnu" "-musl" _menu_musl_triple "${_menu_triple}")
    foreach(_menu_candidate
            /usr/lib/${_menu_musl_triple}/musl-gcc.specs
            /usr/lib/musl/musl-gcc.specs
            /usr/lib/musl/lib/musl-gcc.specs
            /usr/local/musl/lib/musl-gcc.specs)
        if(EXISTS ${_menu_candidate})
            set(MUSL_SPECS ${_menu_candidate})
            break()
        endif()
    endforeach()
endif()

if(MUSL_SPECS AND EXISTS ${MUSL_SPECS})
    set(MENU_LIBC musl-static)
    # PC_POSIX_MUSL: the layer may rely on what musl documents of itself (its locales).
    set(_menu_libc_flags "-specs=${MUSL_SPECS} -DPC_POSIX_MUSL")
    set(_menu_static "-static")
else()
    execute_process(COMMAND gcc -print-file-name=libc.a OUTPUT_VARIABLE _menu_libc_a
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(_menu_libc_flags "")
    if(IS_ABSOLUTE "${_menu_libc_a}" AND EXISTS "${_menu_libc_a}")
        set(MENU_LIBC system-static)
        set(_menu_static "-static")
    else()
        set(MENU_LIBC system-dynamic)
        set(_menu_static "")
    endif()
endif()
set(MENU_LIBC ${MENU_LIBC} CACHE STRING "C library of the release build" FORCE)

# Hardening, each switch measured against its cost with bench/hardening.sh: one run,
# medians of 7, musl 1.2.3, gcc 12, x86-64. Size: menu's file, and its code and
# read-only data alone (the file also holds the padding that puts the data segment on
# its page, which moves by up to 4 KB with the layout); ready: start to the first menu
# screen in a pty; resident: while a command runs, by mapping, the stack left out (it
# moves by 4-8 kB from run to run: the byte-identical fortify build differs from none
# by as much); time: a whole start that reads the menu file, paired against none.
#
#   switches         file   code   ready ms  resident kB  time vs none
#   none             50960  47412  1.00      80           1
#   RELRO            50352  47476  1.37      84           0.88
#   stack protector  50960  48820  1.11      80           1.02
#   fortify          50960  47412  1.11      80           (identical program)
#   static PIE       52248  49556  1.48      80           1.05
#   RELRO + SSP      54448  48884  1.28      84           0.89   <- released
#   all              54944  50996  1.45      88           0.96
#
# The ready times and the time ratios are all within the machine's spread (0.6 to 1.9
# pair by pair); no switch costs time that can be measured.
#
# MENU_RELRO: the pointer tables written while the program is loaded (.init_array,
#   .got, the relocated pointers of a position-independent image) are made read-only
#   before main. musl's static start leaves PT_GNU_RELRO alone (the pages stay
#   writable), so the layer applies it itself (pc/posix/relro.cpp); glibc's static start
#   and the dynamic linker apply it. Costs one resident page, the page of its own that
#   the segment needs, and up to a page of padding in the file; kept.
# MENU_STACK_PROTECTOR: -fstack-protector-strong, a canary in every frame with an
#   array or an address taken (32 of the program's 96 functions, the menu file loader's
#   line buffers among them). 1.4 KB of code and no page; kept.
# MENU_FORTIFY: -D_FORTIFY_SOURCE=2, bounds-checked string and memory calls, only where
#   the C library's headers implement it. musl's do not (no __*_chk functions, no
#   wrappers): with musl the flag builds a byte-identical program, so it is not given;
#   with the system C library it is.
# MENU_STATIC_PIE: the program as a position-independent image that musl's rcrt1.o
#   relocates at start, placed at a random address. Left off: on top of the released
#   switches it costs 2.1 KB of code (+4 %, every address computed and the relocation
#   at start) and one more resident page of text (88 kB against 84), for the same time,
#   and musl-gcc's specs cannot link it (the start files are given by hand below).
#   -DMENU_STATIC_PIE=ON builds it; the check of make release passes with it.
option(MENU_RELRO "make the load-time pointer tables read-only" ON)
option(MENU_STACK_PROTECTOR "compile with -fstack-protector-strong" ON)
option(MENU_FORTIFY "compile with -D_FORTIFY_SOURCE=2 where the C library supports it" ON)
option(MENU_STATIC_PIE "link a static position-independent program" OFF)

set(_menu_harden_compile "")
set(_menu_harden_link "")
if(MENU_STACK_PROTECTOR)
    set(_menu_harden_compile "${_menu_harden_compile} -fstack-protector-strong")
    set(_menu_harden_link "${_menu_harden_link} -fstack-protector-strong")
else()
    set(_menu_harden_compile "${_menu_harden_compile} -fno-stack-protector")
endif()
if(MENU_FORTIFY AND NOT MENU_LIBC STREQUAL "musl-static")
    set(_menu_harden_compile "${_menu_harden_compile} -D_FORTIFY_SOURCE=2")
endif()
if(MENU_RELRO)
    set(_menu_harden_link "${_menu_harden_link} -Wl,-z,relro")
else()
    set(_menu_harden_link "${_menu_harden_link} -Wl,-z,norelro")
endif()
set(_menu_start_files "")
set(_menu_end_files "")
if(MENU_STATIC_PIE AND _menu_static)
    set(_menu_harden_compile "${_menu_harden_compile} -fPIE")
    if(MENU_LIBC STREQUAL "musl-static")
        # musl-gcc's specs know no -static-pie: the start files are given by hand,
        # rcrt1.o (which relocates the image) in place of Scrt1.o.
        get_filename_component(_menu_musl_lib ${MUSL_SPECS} DIRECTORY)
        execute_process(COMMAND gcc -print-file-name=crtbeginS.o OUTPUT_VARIABLE _menu_crtbegin
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND gcc -print-file-name=crtendS.o OUTPUT_VARIABLE _menu_crtend
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(_menu_static "-static -nostartfiles -Wl,-pie,--no-dynamic-linker,-z,text")
        set(_menu_start_files "${_menu_musl_lib}/rcrt1.o ${_menu_musl_lib}/crti.o ${_menu_crtbegin}")
        set(_menu_end_files "-Wl,--start-group -lc -lgcc -Wl,--end-group ${_menu_crtend} ${_menu_musl_lib}/crtn.o")
    else()
        set(_menu_static "-static-pie")
    endif()
endif()

# Size over everything else: optimised for size across the whole program at link time,
# no unwind tables (nothing unwinds), unused functions and data dropped, the segments
# packed without page padding between them and the symbols stripped. Fewer pages in
# the file are also fewer pages resident: the kernel maps the cached pages around a
# faulting one, so the whole code counts. The sections are sorted by alignment, which
# packs the small variables together in few pages, apart from the large arrays whose
# pages are mostly untouched.
set(_menu_size_flags "-flto -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${_menu_libc_flags} ${_menu_size_flags} ${_menu_harden_compile}")
set(CMAKE_CXX_FLAGS_INIT "${_menu_libc_flags} ${_menu_size_flags} ${_menu_harden_compile} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${_menu_static} ${_menu_harden_link} -flto -Os -s -Wl,--gc-sections -Wl,--sort-section=alignment -Wl,-z,noseparate-code -Wl,--build-id=none -Wl,--hash-style=gnu")

# Link C++ with the C driver, so that libstdc++ is never asked for. The link map beside
# the program says where its functions are, for tools/check-hardening.sh to look at the
# stripped program.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_C_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> ${_menu_start_files} <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${_menu_end_files} -Wl,-Map=<TARGET>.map")
