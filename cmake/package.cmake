# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in a build tree writes kestrin_VERSION_ARCH.deb.

include(cmake/docs.cmake)

# A packager who builds the package for others puts their own name here.
set(KESTRIN_MAINTAINER "Kestrin developers <kestrin-dev@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

# Stripping leaves the compilers' and the C runtime's version strings in
# .comment, and any .note section; Debian's packages drop both. After every
# other install rule, so that the programs are already in place.
set(kestrin_programs "$<TARGET_FILE_NAME:kestrin-cli>")
if(KESTRIN_BUILD_UI)
    list(APPEND kestrin_programs "$<TARGET_FILE_NAME:kestrin>")
endif()
if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy (binutils) not found: it drops unneeded sections from the programs")
endif()
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    set(bin_dir \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${bin_dir}\")
        set(bin_dir \"\${CMAKE_INSTALL_PREFIX}/\${bin_dir}\")
    endif()
    foreach(program ${kestrin_programs})
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${bin_dir}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()")

# dpkg-shlibdeps declares the libraries the programs link (Qt 6, the C++
# runtime) with their versions. This list holds every other package Kestrin
# needs at run time: Qt's platform plugins for the dialog's window, the
# translations that give Qt's own buttons their Korean texts and the Hangul
# font of the labels.
set(KESTRIN_PACKAGE_DEPENDS
    qt6-qpa-plugins
    qt6-translations-l10n
    fonts-nanum
)

set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin developers")
set(CPACK_PACKAGE_CONTACT "${KESTRIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
list(JOIN KESTRIN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The long description below the summary line, which comes from the project.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrin turns BMP and PNG pictures into C source pairs or binary files for
small embedded graphics targets: RGB565 or 24-bit values for direct-colour
pictures, 8x8 tiles, an RGB565 palette and a tile map for indexed ones. It
comes as a Qt dialog for BMP files, kestrin, and a command-line tool,
kestrin-cli.")

include(CPack)
