// SPDX-License-Identifier: ISC
// Resource IDs of the settings dialog, shared by the dialog code and the resource scripts (the
// plug-in's own and every language module's).
#pragma once

#define IDD_PLUGIN_DIALOG 24600

#define IDC_SLIDER_RATE 24600
#define IDC_SLIDER_MIX 24601
#define IDC_SLIDER_DEPTH 24602
#define IDC_STATIC_RATE 24614
#define IDC_STATIC_WET 24615
#define IDC_STATIC_DEPTH 24616
#define IDC_STATIC_RATE_CAPTION 24617
#define IDC_STATIC_DRY 24618
#define IDC_STATIC_DEPTH_CAPTION 24619
#define IDC_GROUP_BOX 24620
#define IDC_STATIC_DRY_CAPTION 24621
#define IDC_STATIC_WET_CAPTION 24622
