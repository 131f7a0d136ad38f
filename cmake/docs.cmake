# SPDX-License-Identifier: MIT
# The manual pages, the changelog and the copyright file, installed as Debian
# lays them out: pages and changelog compressed by gzip -9n (no name, no time
# stamp, so that two builds give the same bytes), the licence in the
# machine-readable copyright format under share/doc/kestrin.

find_program(KESTRIN_GZIP gzip REQUIRED)

set(kestrin_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrin")
set(kestrin_doc_build "${PROJECT_BINARY_DIR}/docs")
set(kestrin_compressed)

# Copies SOURCE into the build tree under NAME and compresses it to NAME.gz.
function(kestrin_gzip source name)
    add_custom_command(
        OUTPUT "${kestrin_doc_build}/${name}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${kestrin_doc_build}/${name}"
        COMMAND "${KESTRIN_GZIP}" -9nf "${kestrin_doc_build}/${name}"
        DEPENDS "${source}"
        COMMENT "Compressing ${name}"
        VERBATIM)
    list(APPEND kestrin_compressed "${kestrin_doc_build}/${name}.gz")
    set(kestrin_compressed "${kestrin_compressed}" PARENT_SCOPE)
endfunction()

set(kestrin_manual_pages kestrin-cli.1)
if(KESTRIN_BUILD_UI)
    list(APPEND kestrin_manual_pages kestrin.1)
endif()
foreach(page IN LISTS kestrin_manual_pages)
    kestrin_gzip("${PROJECT_SOURCE_DIR}/docs/${page}" "${page}")
    install(FILES "${kestrin_doc_build}/${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()

# The package is its own upstream, so its one changelog is the Debian one
# under the name a native package gives it. Its latest entry must be this
# version, or the package would describe another release.
set(kestrin_changelog "${PROJECT_SOURCE_DIR}/res/debian/changelog")
file(STRINGS "${kestrin_changelog}" kestrin_changelog_head LIMIT_COUNT 1)
if(NOT kestrin_changelog_head MATCHES "^kestrin \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "res/debian/changelog: the latest entry is not version "
                        "${PROJECT_VERSION}: ${kestrin_changelog_head}")
endif()
kestrin_gzip("${kestrin_changelog}" changelog)
install(FILES "${kestrin_doc_build}/changelog.gz" DESTINATION "${kestrin_doc_dir}")

add_custom_target(kestrin_docs ALL DEPENDS ${kestrin_compressed})

# The copyright file holds LICENSE's notice and text in the Debian format,
# which sets each line of a licence text one space in and marks its empty
# lines with a full stop.
set(kestrin_license "${PROJECT_SOURCE_DIR}/LICENSE")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${kestrin_license}" "${kestrin_changelog}")
file(READ "${kestrin_license}" kestrin_license_text)
if(NOT kestrin_license_text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission .*)$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(kestrin_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" kestrin_license_body)
string(REPLACE "\n\n" "\n.\n" kestrin_license_body "${kestrin_license_body}")
string(REPLACE "\n" "\n " kestrin_license_body " ${kestrin_license_body}")
file(CONFIGURE OUTPUT "${kestrin_doc_build}/copyright" @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kestrin

Files: *
Copyright: @kestrin_copyright_holders@
License: Expat
@kestrin_license_body@
")
install(FILES "${kestrin_doc_build}/copyright" DESTINATION "${kestrin_doc_dir}")

# lintian's notes on tags that do not fit this package, each with its reason.
install(FILES "${PROJECT_SOURCE_DIR}/res/debian/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME kestrin)
