// SPDX-License-Identifier: ISC
// How the settings window tells its parent that it has committed a change to the record: it posts
// WM_COMMAND with the control identifier 0 in the low word of wParam, kCommitNotificationCode in
// the high word, and the settings window's handle in lParam.
#pragma once

#include <cstdint>

namespace vibrato {

// The notification code, the high word of wParam.
inline constexpr uint16_t kCommitNotificationCode = 0x0400;
// wParam whole, as the parent receives it.
inline constexpr uint32_t kCommitCommandWParam = uint32_t{kCommitNotificationCode} << 16;

}  // namespace vibrato
