// SPDX-License-Identifier: ISC
// The subset of the Windows API that the plug-in and its hosts use, under the API's own names.
// Each API family has its own header under winapi/.
#pragma once

#include "winapi/codepage.h"
#include "winapi/dialogs.h"
#include "winapi/files.h"
#include "winapi/lasterror.h"
#include "winapi/modules.h"
#include "winapi/profile.h"
#include "winapi/registry.h"
#include "winapi/resources.h"
#include "winapi/types.h"
#include "winapi/windowing.h"
