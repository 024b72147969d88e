// SPDX-License-Identifier: ISC
// Raw frames only: the Windows build of the test hosts has no libsndfile. The targets are
// little-endian, so the floats are stored as they lie in memory.
#include <cstdio>

#include "SampleFiles.h"

namespace test_hosts {
namespace {

class RawFile final : public SampleFile {
  public:
    RawFile(std::FILE* file, int channels) : file_(file), channels_(channels) {}
    ~RawFile() override { std::fclose(file_); }
    int64_t Read(float* samples, int64_t frames) override {
        return static_cast<int64_t>(
            std::fread(samples, sizeof(float) * channels_, static_cast<size_t>(frames), file_));
    }
    bool Write(const float* samples, int64_t frames) override {
        return std::fwrite(samples, sizeof(float) * channels_, static_cast<size_t>(frames),
                           file_) == static_cast<size_t>(frames);
    }

  private:
    std::FILE* file_;
    int channels_;
};

std::unique_ptr<SampleFile> Open(const char* path, const SampleFormat& format, const char* mode) {
    if (!format.raw || format.channels <= 0 || format.rate <= 0) return nullptr;
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr) return nullptr;
    return std::make_unique<RawFile>(file, format.channels);
}

}  // namespace

std::unique_ptr<SampleFile> OpenForReading(const char* path, SampleFormat& format) {
    return Open(path, format, "rb");
}

std::unique_ptr<SampleFile> OpenForWriting(const char* path, const SampleFormat& format) {
    return Open(path, format, "wb");
}

}  // namespace test_hosts
