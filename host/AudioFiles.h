// SPDX-License-Identifier: ISC
// Audio files through libsndfile: the input as it is read, and the output written in the
// input's format.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

#include "abi/Records.h"

namespace host {

// The most channels a record has history for.
using vibrato::kMaxChannels;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

class UnsizedFile;

class AudioInput {
  public:
    // Opens `path` for reading. Throws HostError for a missing or unreadable file, a format that
    // libsndfile does not read, and more channels than the plug-in takes.
    explicit AudioInput(const std::string& path);
    ~AudioInput();

    SNDFILE* handle() const { return file_.get(); }
    const SF_INFO& info() const { return info_; }
    const std::string& path() const { return path_; }
    // False for inputs whose length libsndfile cannot know in advance: pipes, and MPEG files
    // without a Xing or Info tag (see UnsizedFile).
    bool lengthKnown() const { return info_.frames >= 0 && info_.frames != SF_COUNT_MAX; }
    // True when the length is the one the file's header gives, so that fewer frames mean the
    // file is cut short.
    bool lengthPromised() const { return lengthPromised_; }
    // What the user should know of the input that is no reason to refuse it, or empty.
    const std::string& warning() const { return warning_; }

  private:
    std::string path_;
    SF_INFO info_{};
    bool lengthPromised_ = false;
    std::string warning_;
    std::unique_ptr<UnsizedFile> unsized_;  // what file_ reads, for an MPEG file without header
    SndfileHandle file_;
};

// Why libsndfile failed on `file` (null: the last failed open), in words for a message; its own
// texts only where it has no documented code.
// The system's reason when the file system refused a write of libsndfile (a full disk, the file
// size limit, an I/O error), whose own text then says "Unspecified internal error" for some
// formats or blames the format; empty otherwise. `savedErrno` is errno just after the call.
std::string DiskFailure(int savedErrno);
// DiskFailure, else SndfileReason.
std::string WriteFailureReason(SNDFILE* file, int savedErrno);

std::string SndfileReason(SNDFILE* file);
std::string SndfileReasonOf(int code, const char* text);

// "WAV (Microsoft), 32 bit float" and the like.
std::string FormatName(int format);

// Opens `fd` (a file the caller owns and keeps open) for writing in `format` (container and
// encoding, see ChooseOutputFormat) with the channels, rate and texts of `input`. `path` names
// the file in messages.
SndfileHandle OpenOutputLike(int fd, const AudioInput& input, int format, const std::string& path);

}  // namespace host
