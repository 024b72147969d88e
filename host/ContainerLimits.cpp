// SPDX-License-Identifier: ISC
#include "host/ContainerLimits.h"

#include <sndfile.h>

#include <cstdio>

#include "host/Errors.h"

namespace host {

namespace {
// Room kept under the 32-bit size of a RIFF or IFF file for its other chunks: format, strings,
// broadcast information, cue points, instrument.
constexpr uint64_t kHeaderRoom = 1 << 20;
constexpr uint64_t k32BitLimit = 0xFFFFFFFFull - kHeaderRoom;

struct ContainerLimit {
    int container;
    const char* name;
};
// The containers whose headers count the audio's bytes (or its samples) in 32 bits.
constexpr ContainerLimit k32BitContainers[] = {
    {SF_FORMAT_WAV, "WAV"},   {SF_FORMAT_WAVEX, "WAV"},   {SF_FORMAT_AIFF, "AIFF"},
    {SF_FORMAT_AU, "AU"},     {SF_FORMAT_SVX, "IFF"},     {SF_FORMAT_MAT4, "MAT4"},
    {SF_FORMAT_MAT5, "MAT5"}, {SF_FORMAT_XI, "XI"},       {SF_FORMAT_AVR, "AVR"},
    {SF_FORMAT_HTK, "HTK"},   {SF_FORMAT_MPC2K, "MPC2K"},
};

const char* ContainerName(int format) {
    for (const ContainerLimit& limit : k32BitContainers) {
        if (limit.container == (format & SF_FORMAT_TYPEMASK)) return limit.name;
    }
    return nullptr;
}

// Bits per sample of the encodings with a fixed size, times 8 (ADPCM and GSM are fractional).
std::optional<uint64_t> EighthBitsPerSample(int encoding) {
    switch (encoding) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
        case SF_FORMAT_DPCM_8:
            return 64;
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_DPCM_16:
        case SF_FORMAT_DWVW_16:
            return 128;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_DWVW_24:
            return 192;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 256;
        case SF_FORMAT_DOUBLE:
            return 512;
        case SF_FORMAT_DWVW_12:
            return 96;
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
        case SF_FORMAT_VOX_ADPCM:
        case SF_FORMAT_G721_32:
            return 32;
        case SF_FORMAT_G723_24:
            return 24;
        case SF_FORMAT_G723_40:
            return 40;
        case SF_FORMAT_GSM610:
            return 14;  // 33 bytes for 160 samples is 1.65 bits; 14/8 rounds it up
        default:
            return std::nullopt;
    }
}

std::string Gib(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / (1ull << 30));
    return text;
}
// Two sizes that round to the same text are told apart by their bytes.
std::string Sizes(uint64_t size, uint64_t limit, std::string* limitText) {
    *limitText = Gib(limit);
    if (Gib(size) != *limitText) return Gib(size);
    *limitText += " (" + std::to_string(limit) + " bytes)";
    return std::to_string(size) + " bytes";
}
}  // namespace

std::optional<uint64_t> MaxAudioBytes(int format) {
    if (ContainerName(format) == nullptr) return std::nullopt;
    return k32BitLimit;
}

std::optional<uint64_t> AudioBytes(int format, int channels, int64_t frames) {
    const int container = format & SF_FORMAT_TYPEMASK;
    // These compress whatever the encoding says.
    if (container == SF_FORMAT_FLAC || container == SF_FORMAT_OGG || container == SF_FORMAT_MPEG) {
        return std::nullopt;
    }
    const std::optional<uint64_t> eighths = EighthBitsPerSample(format & SF_FORMAT_SUBMASK);
    if (!eighths || frames < 0 || channels <= 0) return std::nullopt;
    const uint64_t perFrame = static_cast<uint64_t>(channels) * *eighths;
    const uint64_t whole = static_cast<uint64_t>(frames) / 64,
                   rest = static_cast<uint64_t>(frames) % 64;
    if (whole > UINT64_MAX / perFrame) return UINT64_MAX;
    // frames * perFrame / 64, rounded up, without overflowing.
    return whole * perFrame + (rest * perFrame + 63) / 64;
}

bool ExactlySized(int format) {
    const std::optional<uint64_t> eighths = EighthBitsPerSample(format & SF_FORMAT_SUBMASK);
    const int encoding = format & SF_FORMAT_SUBMASK;
    return eighths && *eighths % 64 == 0 && encoding != SF_FORMAT_DWVW_16 &&
           encoding != SF_FORMAT_DWVW_24 && encoding != SF_FORMAT_DPCM_8 &&
           encoding != SF_FORMAT_DPCM_16;
}

int FormatThatHolds(int format, int channels, int64_t frames, const std::string& path) {
    const std::optional<uint64_t> limit = MaxAudioBytes(format);
    if (!limit || frames < 0) return format;
    const std::optional<uint64_t> bytes = AudioBytes(format, channels, frames);
    if (!bytes || *bytes <= *limit) return format;
    const int container = format & SF_FORMAT_TYPEMASK;
    if (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) {
        return SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    }
    std::string limitText;
    const std::string sizeText = Sizes(*bytes, *limit, &limitText);
    throw HostError("cannot write " + path + ": its " + sizeText + " of audio pass the " +
                    limitText + " that " + ContainerName(format) +
                    " can count in its header; choose a container without that limit, e.g. "
                    "--format w64, caf or flac, or split the input");
}

int64_t MaxFrames(int format, int channels) {
    const std::optional<uint64_t> limit = MaxAudioBytes(format);
    const std::optional<uint64_t> eighths = EighthBitsPerSample(format & SF_FORMAT_SUBMASK);
    if (!limit || !eighths || channels <= 0) return -1;
    return static_cast<int64_t>(*limit * 64 / (*eighths * channels));
}

}  // namespace host
