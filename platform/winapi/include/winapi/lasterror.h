// SPDX-License-Identifier: ISC
// The calling thread's last-error code.
#pragma once

#include "winapi/types.h"

extern "C" {
WINAPI_EXPORT DWORD WINAPI GetLastError(void);
WINAPI_EXPORT void WINAPI SetLastError(DWORD code);
}
