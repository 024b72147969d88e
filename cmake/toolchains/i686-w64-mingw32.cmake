# SPDX-License-Identifier: ISC
# 32-bit Windows (i686), the host's own platform, with Debian's mingw-w64 in its posix thread
# model (std::thread and std::mutex need it). Use with -DCMAKE_TOOLCHAIN_FILE=...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VIBRATO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
