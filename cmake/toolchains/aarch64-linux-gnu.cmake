# Cross build for 64-bit ARM (Debian arm64) with Debian's cross compiler
# (crossbuild-essential-arm64). The target's libraries (libcups, GoogleTest)
# come from Debian's arm64 packages installed beside the host's (multiarch),
# so they live in /usr/lib/aarch64-linux-gnu where the cross compiler and
# CMake's searches already look. Test programs run under qemu's user-mode
# emulation, which takes the target's dynamic loader and libraries from
# those same multiarch directories.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TEV_TARGET_TRIPLET aarch64-linux-gnu)
set(TEV_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
