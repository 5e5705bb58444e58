# Real-mode DOS with the system compiler: g++ -m16 makes 16-bit code that uses the
# 386's 32-bit registers, so the images need a 386 or later. Nothing of the host's
# C library or start-up files is linked; pc/dos brings its own start-up code, the
# few memory routines the compiler calls, and a linker script for the flat .COM
# layout.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# There is no linkable C library for this target: let CMake's compiler checks stop
# at a static library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -fcf-protection=none: the end-branch markers some compilers add by default are not
# instructions a 386 knows. -mregparm=3 and the stack alignment of 4 bytes make the
# code smaller; functions called from assembly are declared cdecl, regparm(0).
set(DOS_CODE_FLAGS
    "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics \
-fno-stack-protector -fcf-protection=none -mregparm=3 -fomit-frame-pointer \
-mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections -nostdlib")
set(CMAKE_C_FLAGS_INIT "${DOS_CODE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DOS_CODE_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,--gc-sections")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
