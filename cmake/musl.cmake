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

# Size over everything else: optimised for size across the whole program at link time,
# no unwind tables (nothing unwinds), unused functions and data dropped, the segments
# packed without page padding between them and the symbols stripped. Fewer pages in
# the file are also fewer pages resident: the kernel maps the cached pages around a
# faulting one, so the whole code counts. The sections are sorted by alignment, which
# packs the small variables together in few pages, apart from the large arrays whose
# pages are mostly untouched.
set(_menu_size_flags "-flto -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections -fno-stack-protector")
set(CMAKE_C_FLAGS_INIT "${_menu_libc_flags} ${_menu_size_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_menu_libc_flags} ${_menu_size_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "${_menu_static} -flto -Os -s -Wl,--gc-sections -Wl,--sort-section=alignment -Wl,-z,noseparate-code -Wl,-z,norelro -Wl,--build-id=none -Wl,--hash-style=gnu")

# Link C++ with the C driver, so that libstdc++ is never asked for.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_C_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
