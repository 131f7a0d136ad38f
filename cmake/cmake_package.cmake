# SPDX-License-Identifier: MIT
# The CMake package that find_package(Kestrin) finds: installed under
# <libdir>/cmake/Kestrin, and in the build tree for projects that try a build
# before it is installed (-DKestrin_DIR=<build tree>).
include(CMakePackageConfigHelpers)

set(kestrin_package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Kestrin")
configure_package_config_file(
    cmake/Kestrin/KestrinConfig.cmake.in "${PROJECT_BINARY_DIR}/install/KestrinConfig.cmake"
    INSTALL_DESTINATION "${kestrin_package_dir}"
    PATH_VARS CMAKE_INSTALL_BINDIR)
# The program runs on the build machine, whatever the target project compiles
# for: a cross-compiling project for a 32-bit console takes it as it is.
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/KestrinConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/install/KestrinConfig.cmake"
              "${PROJECT_BINARY_DIR}/KestrinConfigVersion.cmake"
              cmake/Kestrin/KestrinGraphics.cmake
        DESTINATION "${kestrin_package_dir}")

file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/KestrinConfig.cmake" CONTENT
"# SPDX-License-Identifier: MIT
# find_package(Kestrin) from the build tree: the kestrin-cli built here.
if(NOT TARGET Kestrin::kestrin-cli)
    add_executable(Kestrin::kestrin-cli IMPORTED)
    set_target_properties(Kestrin::kestrin-cli PROPERTIES
        IMPORTED_LOCATION \"$<TARGET_FILE:kestrin-cli>\")
endif()
include(\"${PROJECT_SOURCE_DIR}/cmake/Kestrin/KestrinGraphics.cmake\")
")
