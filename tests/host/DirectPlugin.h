// SPDX-License-Identifier: ISC
// The expected output of vibrato-host, computed by driving Plugin.so directly: one instance, one
// stream, blocks of 4096 frames, the input followed by silence.
#pragma once

#include <cstdint>
#include <optional>

#include "tests/host/AudioFixtures.h"

namespace hosttest {

// Parameters written into the instance record in place of Initialize's defaults.
struct RecordParameters {
    double frequency;
    double dryLevel;
    int32_t depth;
};

// `input` processed, followed by `silence` frames of silence processed as input.
Audio ProcessDirectly(const Audio& input, int64_t silence,
                      std::optional<RecordParameters> parameters = std::nullopt);

}  // namespace hosttest
