// SPDX-License-Identifier: ISC
// What the mono and the stereo plug-in share in DPF's terms: one audio path per channel, the
// latency they report, the host's transport for tempo sync, and a window drawn with NanoVG.
#pragma once

#define DISTRHO_PLUGIN_BRAND "Kelvora Ltd (CY)"
#define DISTRHO_PLUGIN_NUM_INPUTS VIBRATO_DPF_CHANNELS
#define DISTRHO_PLUGIN_NUM_OUTPUTS VIBRATO_DPF_CHANNELS
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_WANT_LATENCY 1
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1
// No state of our own (no keys), but DPF offers CLAP's state extension only with this, and CLAP
// hosts save an instance's parameters through that extension alone.
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_USER_RESIZABLE 0
// The window's size at a scale of 1, in pixels; VibratoUI lays itself out in these units.
#define DISTRHO_UI_DEFAULT_WIDTH 480
#define DISTRHO_UI_DEFAULT_HEIGHT 250
