// SPDX-License-Identifier: ISC
// `process IN... -o DIR`: many files on a bounded number of workers, one overall progress bar,
// and every failure reported at the end.
#pragma once

#include "host/CommandLine.h"
#include "host/PluginLibrary.h"

namespace host {

// Processes every input of `line.process` into its output folder, each file with its own copy
// of `preset`. A failed file does not stop the others. Returns 0 when every file was written,
// else 1 after naming each failure on standard error. Throws HostError only for what stops
// every file (the output folder cannot be made, two inputs would write one output).
int RunBatch(const PluginLibrary& library, const EffectSettings& preset, const CommandLine& line);

}  // namespace host
