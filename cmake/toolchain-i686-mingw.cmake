# SPDX-License-Identifier: MIT
# Cross build of the Windows programs: MinGW-w64 for 32-bit x86 (i686).
#
# The posix thread model of GCC (the -posix compilers, winpthreads): the core
# uses std::thread, std::mutex and std::atomic, which GCC 12's win32 thread
# model does not provide. Everything is linked statically, so the programs need
# nothing beyond the system DLLs (no libstdc++, libgcc or libwinpthread DLL).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_mingw i686-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${_mingw}-strip CACHE FILEPATH "")

# libbzip2 and GoogleTest cross-built by scripts/setup.d/post-windows-deps.
if(NOT DEFINED DISKWRIGHT_WIN_DEPS)
  get_filename_component(DISKWRIGHT_WIN_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/win-deps/prefix" ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} "${DISKWRIGHT_WIN_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DISKWRIGHT_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
