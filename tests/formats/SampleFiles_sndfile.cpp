// SPDX-License-Identifier: ISC
#include <sndfile.h>

#include "SampleFiles.h"

namespace test_hosts {
namespace {

// Reads and writes audio files through libsndfile. The open functions describe the file in an
// SF_INFO and hand the opened SNDFILE to a SoundFile, which owns it and closes it when destroyed.
class SoundFile final : public SampleFile {
  public:
    explicit SoundFile(SNDFILE* file) : file_(file) {}
    ~SoundFile() override { sf_close(file_); }
    int64_t Read(float* samples, int64_t frames) override {
        return sf_readf_float(file_, samples, frames);
    }
    bool Write(const float* samples, int64_t frames) override {
        // The count is in frames, not samples: 300 written of 512 gives false.
        return sf_writef_float(file_, samples, frames) == frames;
    }

  private:
    SNDFILE* file_;
};

SF_INFO RawInfo(const SampleFormat& format) {
    SF_INFO info{};
    info.channels = format.channels;
    info.samplerate = format.rate;
    info.format = SF_FORMAT_RAW | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    return info;
}

}  // namespace

std::unique_ptr<SampleFile> OpenForReading(const char* path, SampleFormat& format) {
    // Raw data has no header, so libsndfile must be told its layout; otherwise it fills the zeroed
    // info from the file.
    SF_INFO info = format.raw ? RawInfo(format) : SF_INFO{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) return nullptr;
    format.channels = info.channels;
    format.rate = info.samplerate;
    return std::make_unique<SoundFile>(file);
}

std::unique_ptr<SampleFile> OpenForWriting(const char* path, const SampleFormat& format) {
    SF_INFO info = RawInfo(format);
    // Channels and rate from RawInfo still hold; only the container changes.
    if (!format.raw) info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr) return nullptr;
    return std::make_unique<SoundFile>(file);
}

}  // namespace test_hosts
