// SPDX-License-Identifier: ISC
// The platform's <commctrl.h> needs the types of <windows.h> first, which the platform leaves to
// every includer; here it has them in whatever order a source includes the two.
#pragma once

#include <windows.h>
// The platform's own header, next in the search path.
#include_next <commctrl.h>
