# SPDX-License-Identifier: MIT
# kestrin_add_graphics(): pictures converted by kestrin-cli at build time into
# a target's sources. KestrinConfig.cmake defines Kestrin::kestrin-cli first.
#
#   kestrin_add_graphics(TARGET target MANIFEST assets.toml
#                        [OPTIONS option...] [OUTPUT_DIR dir])
#   kestrin_add_graphics(TARGET target FILES picture...
#                        [OPTIONS option...] [OUTPUT_DIR dir])
#
# Each asset of the manifest, or each FILE, gets a custom command of its own
# with a dependency file, so that a changed picture rebuilds only its files;
# a shared set (--shared in OPTIONS) gets one for all its FILEs.
# The generated .c and .s files join the target's sources and OUTPUT_DIR
# (default: <current binary dir>/<target>-graphics) its include path.
# kestrin-cli names the files at configure time, so the pictures must exist
# then; a changed manifest configures again.

include_guard(GLOBAL)
if(CMAKE_VERSION VERSION_LESS 3.20)
    message(FATAL_ERROR "kestrin_add_graphics needs CMake 3.20 or later")
endif()
# Ninja matches a depfile's paths with its own only when CMake rewrites them,
# whatever version the calling project asks for; the functions below keep
# the policies set here.
cmake_policy(SET CMP0116 NEW)

# One command for one asset or FILE. Its depfile is named by its first file
# rather than an asset's number, which changes when an earlier asset goes.
function(_kestrin_add_command target outputDir depfileDir)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "WHAT" "ARGUMENTS;INPUTS;OUTPUTS")
    get_target_property(cli Kestrin::kestrin-cli IMPORTED_LOCATION)
    list(GET arg_OUTPUTS 0 first)
    cmake_path(GET first FILENAME firstName)
    set(depfile "${depfileDir}/${firstName}.d")
    add_custom_command(
        OUTPUT ${arg_OUTPUTS}
        COMMAND Kestrin::kestrin-cli --quiet --output-dir "${outputDir}" --depfile "${depfile}"
                ${arg_ARGUMENTS}
        DEPENDS ${arg_INPUTS} "${cli}"
        DEPFILE "${depfile}"
        COMMENT "Converting ${arg_WHAT}"
        VERBATIM)
    foreach(output IN LISTS arg_OUTPUTS)
        if(output MATCHES "\\.(c|s)$")
            target_sources(${target} PRIVATE "${output}")
        endif()
    endforeach()
endfunction()

# The files kestrin-cli would write for `arguments`, one list entry each with
# a `|` between the groups of separate FILEs or assets.
function(_kestrin_outputs result)
    get_target_property(cli Kestrin::kestrin-cli IMPORTED_LOCATION)
    execute_process(COMMAND "${cli}" --print-outputs ${ARGN}
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "kestrin-cli cannot convert the pictures:\n${errors}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n\n" ";|;" listing "${listing}")
    string(REPLACE "\n" ";" listing "${listing}")
    set(${result} "${listing}" PARENT_SCOPE)
endfunction()

function(kestrin_add_graphics)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;MANIFEST;OUTPUT_DIR" "FILES;OPTIONS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kestrin_add_graphics: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET "${arg_TARGET}")
        message(FATAL_ERROR "kestrin_add_graphics: TARGET must name an existing target")
    endif()
    if((arg_MANIFEST AND arg_FILES) OR (NOT arg_MANIFEST AND NOT arg_FILES))
        message(FATAL_ERROR "kestrin_add_graphics: give either MANIFEST or FILES")
    endif()
    if(NOT arg_OUTPUT_DIR)
        set(arg_OUTPUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}-graphics")
    endif()
    cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
               NORMALIZE)
    file(MAKE_DIRECTORY "${arg_OUTPUT_DIR}")
    target_include_directories(${arg_TARGET} PRIVATE "${arg_OUTPUT_DIR}")
    set(depfiles "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${arg_TARGET}-graphics.dir")
    file(MAKE_DIRECTORY "${depfiles}")

    if(arg_MANIFEST)
        cmake_path(ABSOLUTE_PATH arg_MANIFEST BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                   NORMALIZE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_MANIFEST}")
        _kestrin_outputs(listing --manifest "${arg_MANIFEST}" --output-dir "${arg_OUTPUT_DIR}"
                         ${arg_OPTIONS})
        set(asset 1)
        set(outputs "")
        foreach(entry IN LISTS listing)
            if(entry STREQUAL "|")
                _kestrin_add_command(${arg_TARGET} "${arg_OUTPUT_DIR}" "${depfiles}"
                                     WHAT "asset ${asset} of ${arg_MANIFEST}"
                                     ARGUMENTS --manifest "${arg_MANIFEST}" --asset ${asset}
                                               ${arg_OPTIONS}
                                     INPUTS "${arg_MANIFEST}"
                                     OUTPUTS ${outputs})
                math(EXPR asset "${asset} + 1")
                set(outputs "")
            elseif(NOT entry STREQUAL "")
                list(APPEND outputs "${entry}")
            endif()
        endforeach()
    else()
        set(files "")
        foreach(file IN LISTS arg_FILES)
            cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
            list(APPEND files "${file}")
        endforeach()
        # kestrin-cli lists a group for each FILE, or one for a shared set,
        # which is converted by one command from all its pictures.
        _kestrin_outputs(listing --output-dir "${arg_OUTPUT_DIR}" ${arg_OPTIONS} ${files})
        list(REMOVE_ITEM listing "")
        list(LENGTH files fileCount)
        set(groups "${listing}")
        list(FILTER groups INCLUDE REGEX "^\\|$")
        list(LENGTH groups groupCount)
        if(groupCount EQUAL 1 AND fileCount GREATER 1)
            list(REMOVE_ITEM listing "|")
            list(JOIN files " " what)
            _kestrin_add_command(${arg_TARGET} "${arg_OUTPUT_DIR}" "${depfiles}"
                                 WHAT "${what}"
                                 ARGUMENTS ${arg_OPTIONS} ${files}
                                 INPUTS ${files}
                                 OUTPUTS ${listing})
        elseif(groupCount EQUAL fileCount)
            set(outputs "")
            foreach(entry IN LISTS listing)
                if(entry STREQUAL "|")
                    list(POP_FRONT files file)
                    _kestrin_add_command(${arg_TARGET} "${arg_OUTPUT_DIR}" "${depfiles}"
                                         WHAT "${file}"
                                         ARGUMENTS ${arg_OPTIONS} "${file}"
                                         INPUTS "${file}"
                                         OUTPUTS ${outputs})
                    set(outputs "")
                else()
                    list(APPEND outputs "${entry}")
                endif()
            endforeach()
        else()
            message(FATAL_ERROR "kestrin_add_graphics: kestrin-cli lists ${groupCount} groups of "
                                "files for ${fileCount} pictures")
        endif()
    endif()
endfunction()
