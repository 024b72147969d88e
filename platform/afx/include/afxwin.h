// SPDX-License-Identifier: ISC
// The subset of the class library that the plug-in uses, under the library's own names.
#pragma once

#include <windows.h>

#include "afx/controls.h"
#include "afx/dialog.h"
#include "afx/module_state.h"
#include "afx/string.h"
#include "afx/winapp.h"
#include "afx/wnd.h"
