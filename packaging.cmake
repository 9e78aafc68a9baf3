# The Debian packages (CPack): tev (the programs, their manual pages and
# the bash completion) and libtev-dev (the utility library, its headers,
# CMake package, pkg-config module and manual), and the checks of the
# installed programs.
#
#   cmake --workflow --preset package      (configure, build, package the
#                                          programs preset, no tests)
#   cmake --build --preset default --target package
#   cpack --config build/default/CPackConfig.cmake
# Each leaves the packages and CPack's work tree in the build directory,
# wherever it is run from.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tev)
# One package per group: tev takes the programs and, in the package build
# alone, the lintian overrides; libtev-dev takes the library.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tev lintian dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TEV developers")
set(CPACK_PACKAGE_CONTACT "TEV developers <tev@tev-project.org>")
# Each package's description: its synopsis, then its extended text. CPack
# would put one summary of all packages in front of each, so none is set.
string(JOIN "\n" CPACK_DEBIAN_TEV_DESCRIPTION
  "set a PCL printer's options by sending it printer command lines"
  "tev changes the options of a DeskJet or other PCL printer (reset, self"
  "test, form feed, paper source, pitch, print quality, orientation) by"
  "sending it PCL command lines over a parallel, serial or network port."
  "pcldump shows what a file of printer bytes says, so that a run on a file"
  "port is a dry run. dosdir, dosattrib, doscopy and dosfree are small tools"
  "over the DOS-style utility library that comes with it.")
string(JOIN "\n" CPACK_DEBIAN_LIBTEV-DEV_DESCRIPTION
  "DOS-style utility library of TEV for C++ programs"
  "The utility library of tev for C++20 programs on Linux: a command-line"
  "switch parser, the DOS version query, file search and directory entries,"
  "file attributes, drives, directories and disk space, the verify flag,"
  "the program's directory, handle output, keyboard input and file copy,"
  "over TEV's own DOS-services layer, which serves DOS's INT 21h calls from"
  "the Linux file system. This package holds the static library, its"
  "headers (<tev/utility.h>), its CMake package (find_package(Tev), target"
  "Tev::utility), its pkg-config module (tev-utility) and tev-utility(3).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TEV developers <tev@tev-project.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The static programs need nothing, but the IPP helper links libcups and
# the network helper net-snmp: dpkg-shlibdeps finds the packages of their
# libraries (libcups2, libsnmp40, libc6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TEV_PACKAGE_NAME tev)
set(CPACK_DEBIAN_TEV_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_LIBTEV-DEV_PACKAGE_NAME libtev-dev)
set(CPACK_DEBIAN_LIBTEV-DEV_PACKAGE_SECTION libdevel)
# A cross build's package is of the target's architecture (the toolchain
# file names it), not of the machine that builds it.
if(TEV_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TEV_DEBIAN_ARCHITECTURE})
endif()
include(CPack)
cpack_add_component_group(tev)
cpack_add_component_group(libtev-dev)
cpack_add_component(tev GROUP tev)
cpack_add_component(lintian GROUP tev)
cpack_add_component(dev GROUP libtev-dev)

# tests/CMakeLists.txt builds the GoogleTest suites; the checks that run
# whole tools from shell scripts (the package, valgrind, the completion)
# live beside them in tests/scripts.
if(TEV_TESTS AND NOT TEV_FUZZ)
  add_subdirectory(tests/scripts)
endif()
