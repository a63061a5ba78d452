# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX thread
# model, so std::thread and friends work). Use with
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(S3D_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${S3D_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${S3D_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${S3D_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${S3D_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${S3D_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot and from the decoder
# prefix (S3D_WIN_DEPS, built by tools/windows/build_deps.sh); programs
# that run during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${S3D_MINGW_TRIPLE})
if(DEFINED ENV{S3D_WIN_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{S3D_WIN_DEPS})
endif()
if(S3D_WIN_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${S3D_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the programs need no DLL beyond the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
