# Cross-builds the Windows program on Debian with mingw-w64 (GCC, posix thread
# model: the win32 model has no std::mutex or std::thread). Test programs run
# under Wine through CMAKE_CROSSCOMPILING_EMULATOR, so ctest works as usual.
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/windows/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_prefix x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_AR ${mingw_prefix}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_prefix}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PAGORA_WINE wine)
if(PAGORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PAGORA_WINE})
endif()

# Only system DLLs at run time: the C++ runtime, winpthreads and zlib are
# linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
