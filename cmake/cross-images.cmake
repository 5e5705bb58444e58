# The cross-built images that the tests run (the .COM images in DOSBox, the .EXE
# programs under wine), built one way for both: by their preset's settings, in a folder
# of this build tree, never in the source tree's own build folders.
#
#   cross_images(<target> <preset> <folder> <label> <fixture>)
#
# The images are built with the rest of the build (target <target>); the test
# <label>.images brings them up to date once more, so a plain ctest after an edit never
# runs stale ones, and sets up <fixture> for the tests that use them. Warnings are
# errors there: the images exist only for the tests, and a warning in them is a fault
# the tests report.
include(ExternalProject)

function(cross_images target preset folder label fixture)
    ExternalProject_Add(${target}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${folder}
        CONFIGURE_COMMAND ${CMAKE_COMMAND} --preset ${preset} -S ${PROJECT_SOURCE_DIR} -B ${folder}
                          -DMENU_WERROR=ON
        INSTALL_COMMAND ""
        # The sub-build knows its own sources; it is asked every time.
        BUILD_ALWAYS ON)
    add_test(NAME ${label}.images COMMAND ${CMAKE_COMMAND} --build ${folder})
    set_tests_properties(${label}.images PROPERTIES
        FIXTURES_SETUP ${fixture} LABELS ${label} TIMEOUT 300)
endfunction()
