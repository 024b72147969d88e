// SPDX-License-Identifier: ISC
// The audio files of the test hosts (clap_host, vst3_host): interleaved 32-bit float frames in
// and out. On Linux any file libsndfile reads, written as 32-bit float WAV
// (SampleFiles_sndfile.cpp); with a raw format, on every platform, headerless little-endian
// 32-bit float frames, the one form on Windows (SampleFiles_raw.cpp), so that the Windows hosts
// under Wine and the Linux ones read and write the same bytes.
#pragma once

#include <cstdint>
#include <memory>

namespace test_hosts {

struct SampleFormat {
    bool raw = false;  // headerless frames: then the two fields below say what they hold
    int channels = 0;
    int rate = 0;
};

class SampleFile {
  public:
    virtual ~SampleFile() = default;
    // Up to `frames` frames into `samples`; the number read, 0 at the end.
    virtual int64_t Read(float* samples, int64_t frames) = 0;
    // `frames` frames of `samples`; false when they were not all written.
    virtual bool Write(const float* samples, int64_t frames) = 0;
};

// The file at `path` for reading: its channels and rate go into `format` unless it is raw. Null
// when it cannot be opened (or, on Windows, when it is not raw).
std::unique_ptr<SampleFile> OpenForReading(const char* path, SampleFormat& format);
// A new file at `path` in `format`, or null.
std::unique_ptr<SampleFile> OpenForWriting(const char* path, const SampleFormat& format);

}  // namespace test_hosts
