// SPDX-License-Identifier: ISC
#include "host/MpegStream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

namespace {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Where the frames begin: after the ID3v2 tag, whose size is four 7-bit bytes with the header
// and any footer not counted.
long AudioStart(std::FILE* file) {
    unsigned char header[10] = {};
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, "ID3", 3) != 0) {
        return 0;
    }
    long start = 10 + ((header[6] & 0x7F) << 21 | (header[7] & 0x7F) << 14 |
                       (header[8] & 0x7F) << 7 | (header[9] & 0x7F));
    if (header[5] & 0x10) start += 10;
    return start;
}

uint32_t BigEndian(const unsigned char* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// One frame header of MPEG 1, 2 or 2.5, layer I, II or III.
struct Frame {
    long bytes;   // the whole frame, header included
    int samples;  // per channel
    int sampleRate;
    bool mono;
    bool mpeg1;
};

std::optional<Frame> FrameAt(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    // Free-format streams (bitrate 0) have no size in their headers and are not followed.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    static constexpr int kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const long bitsPerSecond = 1000L * kKbps[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    const int padding = (h[2] >> 1) & 1;
    const int samples = layer == 1 ? 384 : layer == 3 && !mpeg1 ? 576 : 1152;
    // Layer I counts in slots of four bytes.
    const long bytes = layer == 1 ? (12 * bitsPerSecond / rate + padding) * 4
                                  : samples / 8 * bitsPerSecond / rate + padding;
    return Frame{bytes, samples, rate, (h[3] >> 6) == 3, mpeg1};
}

// The file's bytes at offsets that only grow, read in large pieces: a frame's header is 4 bytes
// every few hundred, and a seek for each would read the file many times over.
class ForwardReader {
  public:
    explicit ForwardReader(std::FILE* file) : file_(file) {}

    // Copies the `count` bytes at `at` into `out`; false where the file has not that many.
    bool Read(long at, unsigned char* out, size_t count) {
        if (at < start_ || at - start_ + count > piece_.size()) {
            if (std::fseek(file_, at, SEEK_SET) != 0) return false;
            piece_.resize(kPieceBytes);
            piece_.resize(std::fread(piece_.data(), 1, piece_.size(), file_));
            start_ = at;
            if (count > piece_.size()) return false;
        }
        std::memcpy(out, piece_.data() + (at - start_), count);
        return true;
    }

  private:
    static constexpr size_t kPieceBytes = 1 << 16;
    std::FILE* file_;
    std::vector<unsigned char> piece_;
    long start_ = 0;
};

std::optional<Frame> ReadFrame(ForwardReader& bytes, long at) {
    unsigned char header[4];
    if (!bytes.Read(at, header, sizeof header)) return std::nullopt;
    return FrameAt(header);
}

// The Xing or Info tag (its name, flags and the fields after them) that a frame `frame` at `at`
// carries after its side information, or false.
bool ReadLengthTag(ForwardReader& bytes, long at, const Frame& frame, unsigned char (&tag)[16]) {
    const long tagAt = at + 4 + (frame.mpeg1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17));
    return bytes.Read(tagAt, tag, sizeof tag) &&
           (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0);
}
}  // namespace

namespace {
// The first frame, where the frames begin, and the frame count its Xing or Info tag gives.
struct CountedStream {
    long start;
    Frame first;
    uint32_t frames;  // the tag's own frame not among them
};

std::optional<CountedStream> ReadCountedStream(std::FILE* file, ForwardReader& bytes) {
    const long start = AudioStart(file);
    const std::optional<Frame> first = ReadFrame(bytes, start);
    unsigned char tag[16];
    if (!first || !ReadLengthTag(bytes, start, *first, tag) || (BigEndian(tag + 4) & 1) == 0) {
        return std::nullopt;
    }
    return CountedStream{start, *first, BigEndian(tag + 8)};
}
}  // namespace

bool MpegTellsItsLength(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    ForwardReader bytes(file.get());
    return ReadCountedStream(file.get(), bytes).has_value();
}

double MpegSecondsAfterItsTag(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) return 0;
    ForwardReader bytes(file.get());
    const std::optional<CountedStream> stream = ReadCountedStream(file.get(), bytes);
    if (!stream) return 0;
    // The frames the tag counts, one after the other; a stream that loses its way before their
    // end (damaged) tells nothing.
    long at = stream->start + stream->first.bytes;
    for (uint32_t left = stream->frames; left > 0; --left) {
        const std::optional<Frame> frame = ReadFrame(bytes, at);
        if (!frame) return 0;
        at += frame->bytes;
    }
    // What follows, for as long as frames follow each other: a single header that happens to be
    // there among other data (an ID3v1 or APE tag, junk) is no stream.
    long frames = 0;
    double seconds = 0;
    unsigned char tag[16];
    while (const std::optional<Frame> frame = ReadFrame(bytes, at)) {
        // The next stream's own tag frame holds no audio.
        if (frames++ > 0 || !ReadLengthTag(bytes, at, *frame, tag)) {
            seconds += static_cast<double>(frame->samples) / frame->sampleRate;
        }
        at += frame->bytes;
    }
    return frames >= 2 ? seconds : 0;
}

}  // namespace host
