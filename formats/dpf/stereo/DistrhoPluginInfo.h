// SPDX-License-Identifier: ISC
// The stereo plug-in's identity for DPF, which reads this file by its name from the include path.
#pragma once

#define VIBRATO_DPF_CHANNELS 2
#define DISTRHO_PLUGIN_NAME "Vibrato (stereo)"
#define DISTRHO_PLUGIN_URI "urn:kelvora:vibrato:stereo"
#define DISTRHO_PLUGIN_CLAP_ID "com.kelvora.vibrato.stereo"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Modulation|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "chorus", "stereo"
#define VIBRATO_DPF_UNIQUE_ID d_cconst('V', 'b', 'r', 's')

#include "../PluginTraits.h"
