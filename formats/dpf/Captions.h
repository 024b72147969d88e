// SPDX-License-Identifier: ISC
// The window's translatable captions, from the language module that the host's Language.ini
// names, as the settings dialog takes its own.
#pragma once

#include "formats/dpf/WindowModel.h"

namespace vibrato::formats {

// The four captions of the language module's settings dialog (controls 24617, 24619, 24621 and
// 24622 of dialog 24600), as UTF-8; the English ones when no module is set up, it does not load
// as a resource file, or it lacks the dialog. Silent in every case. Call it on the window's
// thread: it builds the module's dialog, hidden, to read them.
Captions LoadCaptions();

}  // namespace vibrato::formats
