// SPDX-License-Identifier: ISC
// What an MPEG audio file's own bytes say of its length, which libsndfile does not tell.
#pragma once

#include <string>

namespace host {

// Whether a Xing or Info tag in the first frame (after an ID3v2 tag, if any) counts the stream's
// frames. libmpg123, which decodes MPEG for libsndfile, knows the length from nothing else (it
// reads no VBRI tag); without one libsndfile can only estimate it from the file's size.
bool MpegTellsItsLength(const std::string& path);

// The seconds of MPEG audio that go on after the frames the Xing or Info tag counts: two files
// joined end to end, say. The decoder stops where the tag says, so they are never read. 0 when
// no tag counts the frames, or nothing but other data (an ID3v1 or APE tag, junk) follows them.
double MpegSecondsAfterItsTag(const std::string& path);

}  // namespace host
