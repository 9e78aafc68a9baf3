# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model of g++-mingw-w64-x86-64-posix, which std::thread and the C++20
# synchronisation need). The programs are linked statically, C++ and
# winpthreads included, so each .exe runs on a bare Windows without the
# compiler's DLLs. Test programs run under Wine (tests/windows/wine_run.sh),
# which keeps a prefix of the build's own and never lets a COM port reach
# the machine's console.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TEV_TARGET_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TEV_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEV_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TEV_TARGET_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TEV_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(tev_source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${tev_source_dir}/tests/windows/wine_run.sh)
# mingw-w64's C runtime offers the POSIX thread-safe time functions
# (localtime_r, gmtime_r) when asked for them.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
