# The layout's rule: the programs (menu/, notice/) and their library (lib/) include only
# pc/pc.h, lib/ and their own folder (the compiler's freestanding headers aside, which
# the freestanding check of the build holds them to).
#   cmake -DSOURCE=<tree> -P tests/include_rule.cmake
set(problems "")
foreach(folder menu notice lib)
    file(GLOB files ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.inc)
    foreach(file ${files})
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${lines})
            string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" included "${line}")
            get_filename_component(target ${included} ABSOLUTE BASE_DIR ${SOURCE}/${folder})
            file(RELATIVE_PATH relative ${SOURCE} ${target})
            if(NOT (relative STREQUAL "pc/pc.h" OR relative MATCHES "^lib/" OR
                    relative MATCHES "^${folder}/"))
                string(APPEND problems "  ${folder}/: ${line} (${relative})\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(problems)
    message(FATAL_ERROR "includes outside pc/pc.h, lib/ and the program's own folder:\n${problems}")
endif()
