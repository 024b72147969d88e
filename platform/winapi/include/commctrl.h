// SPDX-License-Identifier: ISC
// The common controls, as the platform's <commctrl.h> names them.
#pragma once

#include "winapi/commctrl.h"
