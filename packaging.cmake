# The Debian package of tev, the example tools, their manual pages and the
# bash completion (CPack), and the checks of the installed programs.
#
#   cmake --workflow --preset package      (configure, build, package)
#   cmake --build --preset default --target package
#   cpack --config build/default/CPackConfig.cmake
# Each leaves the package and CPack's work tree in the build directory,
# wherever it is run from.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TEV developers")
set(CPACK_PACKAGE_CONTACT "TEV developers <tev@tev-project.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set a PCL printer's options by sending it printer command lines")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "tev changes the options of a DeskJet or other PCL printer (reset, self"
  "test, form feed, paper source, pitch, print quality, orientation) by"
  "sending it PCL command lines over a parallel, serial or network port."
  "pcldump shows what a file of printer bytes says, so that a run on a file"
  "port is a dry run. dosdir, dosattrib, doscopy and dosfree are small tools"
  "over the DOS-style utility library that comes with it.")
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
# A cross build's package is of the target's architecture (the toolchain
# file names it), not of the machine that builds it.
if(TEV_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TEV_DEBIAN_ARCHITECTURE})
endif()
include(CPack)

# tests/CMakeLists.txt builds the GoogleTest suites; the checks that run
# whole tools from shell scripts (the package, valgrind, the completion)
# live beside them in tests/scripts.
if(TEV_TESTS AND NOT TEV_FUZZ)
  add_subdirectory(tests/scripts)
endif()
