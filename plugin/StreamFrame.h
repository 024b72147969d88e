// SPDX-License-Identifier: ISC
// The stream frame: opening and closing a stream on a record and pulling blocks from the host.
#pragma once

#include <cstdint>

#include "plugin/PluginApi.h"

namespace vibrato {

int OpenRecordStream(EffectSettings& settings, const StreamFormat& format);
int SetRecordCallback(StreamReadCallback callback, intptr_t context, EffectSettings& settings);
int CloseRecordStream(EffectSettings& settings);

// One ProcessStream call. `processSlice` is the entry point itself, so that each slice of a long
// block runs through it (and its module-state guard) like a call from the host.
uint32_t PullAndProcess(StreamBlock* block, EffectSettings& settings,
                        uint32_t (*processSlice)(StreamBlock*, EffectSettings*));

}  // namespace vibrato
