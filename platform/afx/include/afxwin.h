// The subset of the class library that the plug-in uses, under the library's own names.
#pragma once

#include <windows.h>

#include "afx/module_state.h"
#include "afx/winapp.h"
