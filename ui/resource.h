// SPDX-License-Identifier: ISC
// Resource IDs of the settings dialog, shared by the dialog code and the resource scripts (the
// plug-in's own and every language module's).
#pragma once

// A dialog's ID names a resource, a control's ID a child of that dialog: two numbering spaces, so
// the template and its rate slider both being 24600 is no clash. Both numbers are what every
// language module's dialog holds, and stay.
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
