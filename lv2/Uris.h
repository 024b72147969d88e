// SPDX-License-Identifier: ISC
// The LV2 plug-ins' URIs, as their description (bundle/*.ttl) states them: the names by which
// hosts and exported presets find them.
#pragma once

namespace vibrato_lv2 {

inline constexpr const char* kMonoUri = "urn:kelvora:vibrato:mono";
inline constexpr const char* kStereoUri = "urn:kelvora:vibrato:stereo";

}  // namespace vibrato_lv2
