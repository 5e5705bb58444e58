# Fails when a program needs anything of the C++ runtime: the release build links the
# programs with the C driver against a static C library, where none is to be had.
execute_process(COMMAND ${NM} -u -C ${PROGRAM} OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
# __cxa_finalize and __cxa_atexit belong to the C library's start files.
string(REGEX REPLACE "[^\n]*__cxa_(finalize|atexit)[^\n]*" "" undefined "${undefined}")
string(REGEX MATCHALL "[^\n]*(std::|operator new|operator delete|__cxa_|__gxx_|_Unwind_)[^\n]*"
       found "${undefined}")
if(found)
    message(FATAL_ERROR "${PROGRAM} needs the C++ runtime:\n${found}")
endif()
