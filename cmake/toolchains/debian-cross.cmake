# The part of the Debian cross toolchain files that the architectures share:
# compilers by triplet, multiarch library directory, pkg-config for the
# target, and the user-mode emulator that runs the target's programs.
set(CMAKE_C_COMPILER ${TEV_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TEV_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TEV_TARGET_TRIPLET})

set(ENV{PKG_CONFIG_LIBDIR}
    /usr/lib/${TEV_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# net-snmp's development package cannot be installed beside the host's, so
# scripts/install-deps unpacks the target's one (with its libsnmp40) into a
# root of its own: pkg-config finds netsnmp there and points the compiler
# at that root's headers and libraries. The programs still load the
# target's libsnmp40 installed in the multiarch directory.
set(tev_cross_root /var/lib/tev-cross/${TEV_DEBIAN_ARCHITECTURE})
if(EXISTS ${tev_cross_root}/usr/lib/${TEV_TARGET_TRIPLET}/pkgconfig/netsnmp.pc)
  set(ENV{PKG_CONFIG_LIBDIR}
      ${tev_cross_root}/usr/lib/${TEV_TARGET_TRIPLET}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${tev_cross_root})
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  set(tev_qemu qemu-aarch64-static)
else()
  set(tev_qemu qemu-arm-static)
endif()
find_program(TEV_CROSS_EMULATOR ${tev_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TEV_CROSS_EMULATOR})
