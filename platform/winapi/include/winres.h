// SPDX-License-Identifier: ISC
// The style constants that resource scripts (.rc) use, for llvm-rc's preprocessor. Plain #defines
// only: resource scripts include this, C++ code includes <windows.h>.
#pragma once

#include "winapi/languages.h"

#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define BS_GROUPBOX 0x00000007L
#define TBS_HORZ 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
