// SPDX-License-Identifier: ISC
// Opening the settings window for an instance record.
#pragma once

#include <windows.h>

#include "abi/Records.h"

namespace vibrato {

// Creates the hidden settings window as a child of `parent`, already showing `settings`, from the
// template that the current resource handle provides. Null when `settings` is null or the window
// cannot be created; the dialog object is then gone too.
HWND OpenSettingsWindow(HWND parent, EffectSettings* settings);

}  // namespace vibrato
