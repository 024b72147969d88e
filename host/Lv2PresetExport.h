// SPDX-License-Identifier: ISC
// vibrato-host preset export-lv2 PLACE OUT: any stored preset as a preset of the vibrato's LV2
// plug-ins, either one Turtle file (OUT ending in .ttl, for a bundle of the user's own) or a small
// bundle folder (manifest.ttl and the preset) that an LV2 host finds once it is in ~/.lv2.
#pragma once

#include "host/CommandLine.h"

namespace CLI {
class App;
}

namespace host {

// Adds "export-lv2" under `presets`; when it is given, it sets `line.command`, `line.source` and
// `line.lv2Export`.
void AddPresetExportLv2(CLI::App& presets, CommandLine& line);

// Loads the preset through the plug-in, as every command does, and writes it. Throws HostError
// when the place holds no preset, OUT is a folder that already holds a bundle, or a file cannot
// be written.
int RunPresetExportLv2(const CommandLine& line);

}  // namespace host
