# SPDX-License-Identifier: ISC
# 32-bit Windows (i686), the host's own platform, with Debian's mingw-w64 in its posix thread
# model (std::thread and std::mutex need it). Use with -DCMAKE_TOOLCHAIN_FILE=...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VIBRATO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VIBRATO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIBRATO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VIBRATO_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${VIBRATO_MINGW_TRIPLE}-objdump)
set(CMAKE_OBJCOPY ${VIBRATO_MINGW_TRIPLE}-objcopy)

set(CMAKE_FIND_ROOT_PATH /usr/${VIBRATO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The processor's double arithmetic must round as on every other target: SSE2, never the x87
# stack with its 80-bit intermediates. Wide (W) names of the API throughout.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -DUNICODE -D_UNICODE")

# Tests run through Wine; CTest prefixes every test command with this.
find_program(VIBRATO_WINE wine)
if(VIBRATO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIBRATO_WINE})
endif()
