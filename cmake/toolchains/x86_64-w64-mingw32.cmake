# SPDX-License-Identifier: ISC
# 64-bit Windows (x86_64), where most DAWs run, with Debian's mingw-w64 in its posix thread model.
# The build makes the VST3 and CLAP plug-ins only: Plugin.dll's hosts are 32-bit. Use with
# -DCMAKE_TOOLCHAIN_FILE=...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VIBRATO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
