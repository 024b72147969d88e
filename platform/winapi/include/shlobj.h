// SPDX-License-Identifier: ISC
// The shell's folder functions, as the platform's <shlobj.h> names them.
#pragma once

#include "winapi/modules.h"
