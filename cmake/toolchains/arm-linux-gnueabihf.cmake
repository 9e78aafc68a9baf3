# Cross build for 32-bit ARM with hardware floating point (Debian armhf)
# with Debian's cross compiler (crossbuild-essential-armhf). See
# aarch64-linux-gnu.cmake for where the target's libraries come from.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TEV_TARGET_TRIPLET arm-linux-gnueabihf)
set(TEV_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
