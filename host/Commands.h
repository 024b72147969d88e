// SPDX-License-Identifier: ISC
// The commands of vibrato-host. Each drives the plug-in in the host contract's order: load,
// describe, create an instance, open the stream, install the callback, process, close, free.
// Each returns the process exit code and throws HostError for what it cannot do.
#pragma once

#include "host/CommandLine.h"

namespace host {

int RunInfo(const CommandLine& line);
int RunProcess(const CommandLine& line);
int RunPresetSave(const CommandLine& line);
int RunPresetShow(const CommandLine& line);
// Defined with the settings window (host/settings/).
int RunSettings(const CommandLine& line);

}  // namespace host
