# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of it
# (run in the build folder after building):
#   bin/vekfile                                  the program
#   share/man/man1/vekfile.1.gz                  the manual page, compressed as Debian does
#   share/vek/                                   the example configuration and data
#   share/bash-completion/completions/vekfile    the bash completion
#   lib/libvek.a, include/vek/                   the library and its headers
#   lib/cmake/vek/                               find_package(vek) -> vek::vek
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vekfile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(VEK_GZIP gzip REQUIRED)
set(VEK_MAN_GZ ${CMAKE_BINARY_DIR}/vekfile.1.gz)
add_custom_command(
  OUTPUT ${VEK_MAN_GZ}
  COMMAND ${VEK_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/vekfile.1 > ${VEK_MAN_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/vekfile.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(vekfile_man ALL DEPENDS ${VEK_MAN_GZ})
install(FILES ${VEK_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The example configuration and data: a name-convention file, defaults, regions, cities.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vek)

# bash-completion loads completions/<command> when the command is first completed.
install(FILES completion/vekfile.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vekfile)

install(TARGETS vek EXPORT vekTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/vek DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(VEK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vek)
install(EXPORT vekTargets NAMESPACE vek:: DESTINATION ${VEK_CMAKE_DIR})
configure_package_config_file(cmake/vekConfig.cmake.in ${CMAKE_BINARY_DIR}/vekConfig.cmake
                              INSTALL_DESTINATION ${VEK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vekConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vekConfig.cmake ${CMAKE_BINARY_DIR}/vekConfigVersion.cmake
        DESTINATION ${VEK_CMAKE_DIR})

# The Debian package. The program links its C++ runtime in, so shlibdeps finds little more
# than libc; libcurl is loaded only at run time (dlopen), which shlibdeps cannot see, so it
# is declared here: either flavour of the library will do.
set(VEK_PACKAGE_CONTACT "vekfile developers <root@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME vekfile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VEK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "works out the names of the VEK weather-data files")
set(CPACK_PACKAGE_DESCRIPTION
    "From a file type, a date or the current file, and model, level, forecast-time and
variable keys, vekfile works out the names of the VEK package's data files, walks a series
of them and prints the items asked for, or deletes them. Also the vek library with its
headers and CMake package configuration.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl3-gnutls")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
include(CPack)
