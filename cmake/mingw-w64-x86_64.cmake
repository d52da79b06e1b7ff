# Cross build for the Windows console, x86-64, with Debian's mingw-w64
# (g++-mingw-w64-x86-64). The posix thread model: std::thread and friends
# need it; the program is linked statically, so no DLL of it is shipped.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TNV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TNV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TNV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TNV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TNV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the cross-built programs of the build (tests) under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
