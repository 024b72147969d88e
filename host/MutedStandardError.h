// SPDX-License-Identifier: ISC
// Standard error sent to /dev/null while a decoder that prints there is at work. libsndfile reads
// MPEG through libmpg123 on a handle of its own without MPG123_QUIET, and offers no way to set it,
// so libmpg123's remarks about the stream ("Xing stream size off by more than 1%, fuzzy seeking
// ...": vibrato-host never seeks) would reach the user among vibrato-host's messages.
#pragma once

namespace host {

// While one lives, on any thread, file descriptor 2 is /dev/null for the whole process; the last
// one to go puts the original back. Keep it to short calls (opening a file): whatever another
// thread writes to standard error meanwhile is lost too, which only ever is a progress bar's
// redraw. Nothing happens when /dev/null cannot be opened.
class MutedStandardError {
  public:
    MutedStandardError();
    ~MutedStandardError();
    MutedStandardError(const MutedStandardError&) = delete;
    MutedStandardError& operator=(const MutedStandardError&) = delete;
};

}  // namespace host
