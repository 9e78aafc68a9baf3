# The utility library for programs outside this tree (the libtev-dev
# package): one static archive, libtev-utility.a, holding the library and
# the layers beneath it down to the host's own libraries; its
# headers under include/tev/ with the umbrella <tev/utility.h>; a CMake
# package (find_package(Tev), target Tev::utility) and a pkg-config module
# (tev-utility). All of it is the install component `dev`.

# The libraries that the utility library's routines reach, the host layers
# included. The archive is made of their objects, so a program links one
# library and needs no link order.
get_property(tev_host_libraries GLOBAL PROPERTY TEV_HOST_LIBRARIES)
set(tev_utility_layers tev_utility tev_dos tev_dos_data tev_platform tev_core
    ${tev_host_libraries})
set(tev_utility_objects)
foreach(layer ${tev_utility_layers})
  list(APPEND tev_utility_objects $<TARGET_OBJECTS:${layer}>)
endforeach()
add_library(tev_utility_archive STATIC ${tev_utility_objects})
set_target_properties(tev_utility_archive PROPERTIES
  OUTPUT_NAME tev-utility EXPORT_NAME utility LINKER_LANGUAGE CXX)
target_compile_features(tev_utility_archive INTERFACE cxx_std_20)

# The installed headers: the umbrella and every header it reaches through
# the tree's own includes, found here so that a header added to a routine
# is installed with it. Each is installed as a copy whose includes name
# tev/ (cmake/public_header.cmake), made in the build tree.
set(tev_public_headers)
set(tev_header_queue include/tev/utility.h)
while(tev_header_queue)
  list(POP_FRONT tev_header_queue header)
  list(APPEND tev_public_headers ${header})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
               CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes
       REGEX "^#include \"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included IN_LIST tev_public_headers AND
       NOT included IN_LIST tev_header_queue)
      list(APPEND tev_header_queue ${included})
    endif()
  endforeach()
endwhile()

set(tev_public_include ${CMAKE_BINARY_DIR}/include)
set(tev_public_copies)
foreach(header ${tev_public_headers})
  # include/tev/utility.h is installed as tev/utility.h; the rest keep
  # their place in the tree under tev/.
  string(REGEX REPLACE "^include/tev/" "" relative ${header})
  set(copy ${tev_public_include}/tev/${relative})
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${header} -DOUT=${copy}
            -P ${PROJECT_SOURCE_DIR}/cmake/public_header.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${header}
            ${PROJECT_SOURCE_DIR}/cmake/public_header.cmake
    VERBATIM)
  list(APPEND tev_public_copies ${copy})
  get_filename_component(directory ${relative} DIRECTORY)
  install(FILES ${copy} COMPONENT dev
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tev/${directory})
endforeach()
add_custom_target(tev_public_headers ALL DEPENDS ${tev_public_copies})
add_dependencies(tev_utility_archive tev_public_headers)
target_include_directories(tev_utility_archive INTERFACE
  $<BUILD_INTERFACE:${tev_public_include}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# Debian keeps libraries, CMake packages and pkg-config modules in the
# architecture's own directory (lib/x86_64-linux-gnu), where the compiler,
# CMake and pkg-config look for them under /usr and /usr/local alike.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(TEV_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(TEV_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
endif()

install(TARGETS tev_utility_archive EXPORT TevTargets COMPONENT dev
        ARCHIVE DESTINATION ${TEV_INSTALL_LIBDIR})
set(tev_cmake_dir ${TEV_INSTALL_LIBDIR}/cmake/Tev)
install(EXPORT TevTargets NAMESPACE Tev:: DESTINATION ${tev_cmake_dir}
        COMPONENT dev)
include(CMakePackageConfigHelpers)
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/TevConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TevConfig.cmake INSTALL_DESTINATION ${tev_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TevConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TevConfig.cmake
              ${CMAKE_BINARY_DIR}/TevConfigVersion.cmake
        DESTINATION ${tev_cmake_dir} COMPONENT dev)

# The module finds its prefix from its own place, so that one file serves
# an install under any prefix and the package alike.
file(RELATIVE_PATH tev_pc_to_prefix /prefix/${TEV_INSTALL_LIBDIR}/pkgconfig
     /prefix)
string(REGEX REPLACE "/$" "" tev_pc_to_prefix "${tev_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tev-utility.pc.in
               ${CMAKE_BINARY_DIR}/tev-utility.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tev-utility.pc COMPONENT dev
        DESTINATION ${TEV_INSTALL_LIBDIR}/pkgconfig)
