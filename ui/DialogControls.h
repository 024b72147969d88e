// SPDX-License-Identifier: ISC
// The controls of dialog 24600 that the settings window binds (CPluginDlg::DoDataExchange): a
// template without any one of them is not a settings dialog this window can drive.
#pragma once

#include <windows.h>

#include "ui/resource.h"

namespace vibrato {

inline constexpr UINT kSettingsDialogControls[] = {
    IDC_SLIDER_RATE,          IDC_SLIDER_MIX,   IDC_SLIDER_DEPTH,        IDC_STATIC_RATE,
    IDC_STATIC_WET,           IDC_STATIC_DEPTH, IDC_STATIC_RATE_CAPTION, IDC_STATIC_DRY,
    IDC_STATIC_DEPTH_CAPTION, IDC_GROUP_BOX,    IDC_STATIC_DRY_CAPTION,  IDC_STATIC_WET_CAPTION,
};

}  // namespace vibrato
