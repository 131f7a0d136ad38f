# The Debian package: `cpack -G DEB` in a build tree writes kestrin_VERSION_ARCH.deb.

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
set(CPACK_PACKAGE_CONTACT "Kestrin developers <kestrin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
list(JOIN KESTRIN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The long description below the summary line, which comes from the project.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrin turns BMP pictures into C source pairs or little-endian binary files
for small embedded graphics targets: RGB565 or 24-bit values for direct-colour
pictures, 8x8 tiles, an RGB565 palette and a tile map for indexed ones. It
comes as a Qt dialog, kestrin, and a command-line tool, kestrin-cli.")

include(CPack)
