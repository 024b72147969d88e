// SPDX-License-Identifier: ISC
// The three stored values as they are written at a place, before the plug-in reads them: the
// plug-in quietly clamps, wraps or zeroes what is out of its range or not a number, and
// `preset show` says when it did.
#pragma once

#include <string>
#include <vector>

#include "host/PluginLibrary.h"
#include "host/PresetPlaces.h"

namespace host {

// One line per stored value that is not a decimal number or lies outside the range the plug-in
// takes, with what the plug-in made of it (`read`); none for values given on the command line.
std::vector<std::string> StoredValueProblems(const PresetSource& source, const ParameterView& read);

}  // namespace host
