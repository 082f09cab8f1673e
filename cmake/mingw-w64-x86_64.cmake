# Cross-compiles the agent for 64-bit Windows with Debian's MinGW-w64 (posix
# thread model, for std::thread and std::mutex) and runs the built programs
# under Wine.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HOSTPROBE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HOSTPROBE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOSTPROBE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${HOSTPROBE_MINGW_PREFIX}-windres)
set(CMAKE_OBJCOPY ${HOSTPROBE_MINGW_PREFIX}-objcopy)
set(CMAKE_STRIP ${HOSTPROBE_MINGW_PREFIX}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${HOSTPROBE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe per program: no MinGW runtime DLLs to ship or to
# find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
