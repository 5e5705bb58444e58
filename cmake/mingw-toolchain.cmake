# The Windows console programs, x86-64, with Debian's mingw-w64 (the win32 threading
# flavour). Nothing of the C or C++ runtime is linked: pc/win32 brings its own entry,
# the few memory routines the compiler calls, and asks for kernel32 alone. No
# -fdata-sections: this compiler then puts zero-filled data into the file as .data.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

set(WIN_CODE_FLAGS
    "-Os -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
-ffunction-sections")
set(CMAKE_C_FLAGS_INIT "${WIN_CODE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${WIN_CODE_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -s")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
