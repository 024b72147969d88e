// SPDX-License-Identifier: ISC
// Whether a file's header promises more audio than the file holds. libsndfile counts the frames of
// a cut RF64, Wave64 or AU file by what is there, without a word, and reads no frame of an Ogg
// file whose end is cut off; the host refuses such inputs rather than process a part of them.
#pragma once

#include <string>

namespace host {

// Why the regular file `path`, which libsndfile opened as `format`, is cut short, or nullptr when
// it is not: its RF64, Wave64 or AU header declares more audio bytes than follow it, or an Ogg
// file's length cannot be found from its last page (`frames` is libsndfile's count, SF_COUNT_MAX
// when unknown). WAV and AIFF are looked at by their chunks where they are opened.
const char* WhyCutShort(const std::string& path, int format, long long frames);

}  // namespace host
