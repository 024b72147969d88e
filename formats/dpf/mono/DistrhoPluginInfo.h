// SPDX-License-Identifier: ISC
// The mono plug-in's identity for DPF, which reads this file by its name from the include path.
#pragma once

#define VIBRATO_DPF_CHANNELS 1
#define DISTRHO_PLUGIN_NAME "Vibrato (mono)"
#define DISTRHO_PLUGIN_URI "urn:kelvora:vibrato:mono"
#define DISTRHO_PLUGIN_CLAP_ID "com.kelvora.vibrato.mono"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Modulation|Mono"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "chorus", "mono"
#define VIBRATO_DPF_UNIQUE_ID d_cconst('V', 'b', 'r', 'm')

#include "../PluginTraits.h"
