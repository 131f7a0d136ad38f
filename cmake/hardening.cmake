# SPDX-License-Identifier: MIT
# The hardening that Debian's compiler flags give every package, for every
# build of Kestrin's own code, so that a plain configure ships it too: stack
# protection, a read-only relocation table bound at load time and, where the
# optimiser runs, the glibc functions that check their buffers' sizes.
option(KESTRIN_HARDENING "Build with stack protection, full RELRO and _FORTIFY_SOURCE" ON)

if(KESTRIN_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-fstack-protector-strong)
    add_link_options(LINKER:-z,relro,-z,now)
    # _FORTIFY_SOURCE needs optimisation and does nothing at -O0. Under a
    # sanitizer it only hides calls from the sanitizer's own checks, so the
    # sanitizer and fuzzing builds go without it. The -U first, so that a
    # compiler that defines another level by default does not warn about
    # redefining it.
    if(NOT KESTRIN_BUILD_FUZZERS AND NOT "${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize")
        add_compile_options(
            "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
endif()
