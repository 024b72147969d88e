# SPDX-License-Identifier: ISC
# What the Windows toolchains share: Debian's mingw-w64 of the triple VIBRATO_MINGW_TRIPLE, which
# the including toolchain file sets, and Wine to run the tests.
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
