// SPDX-License-Identifier: ISC
#include "host/OutputFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "host/AudioFiles.h"
#include "host/Errors.h"

namespace host {

namespace {
struct Container {
    const char* name;        // what --format takes, and the usual extension
    int format;              // container bits, plus the encoding for the Ogg family
    const char* aliases[3];  // further extensions that name it
};

// Ogg holds several codecs; "opus" names the container with its codec, as the file names do.
constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, {}},
    {"wavex", SF_FORMAT_WAVEX, {}},
    {"rf64", SF_FORMAT_RF64, {}},
    {"w64", SF_FORMAT_W64, {}},
    {"aiff", SF_FORMAT_AIFF, {"aif", "aifc"}},
    {"caf", SF_FORMAT_CAF, {}},
    {"au", SF_FORMAT_AU, {"snd"}},
    {"flac", SF_FORMAT_FLAC, {}},
    {"ogg", SF_FORMAT_OGG, {"oga"}},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, {}},
    {"mp3", SF_FORMAT_MPEG, {}},
};

struct Encoding {
    const char* name;
    int subtype;
};

constexpr Encoding kEncodings[] = {
    {"s8", SF_FORMAT_PCM_S8},     {"u8", SF_FORMAT_PCM_U8}, {"16", SF_FORMAT_PCM_16},
    {"24", SF_FORMAT_PCM_24},     {"32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT},
    {"double", SF_FORMAT_DOUBLE}, {"ulaw", SF_FORMAT_ULAW}, {"alaw", SF_FORMAT_ALAW},
    {"vorbis", SF_FORMAT_VORBIS}, {"opus", SF_FORMAT_OPUS}, {"mp3", SF_FORMAT_MPEG_LAYER_III},
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const Container* FindContainer(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const Container& container : kContainers) {
        if (wanted == container.name) return &container;
        for (const char* alias : container.aliases) {
            if (alias != nullptr && wanted == alias) return &container;
        }
    }
    return nullptr;
}

const Encoding* FindEncoding(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const Encoding& encoding : kEncodings) {
        if (wanted == encoding.name) return &encoding;
    }
    return nullptr;
}

SF_INFO InfoFor(int format, int channels, int sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return info;
}

bool Writable(int format, int channels, int sampleRate) {
    const SF_INFO info = InfoFor(format, channels, sampleRate);
    return sf_format_check(&info) != 0;
}

// A file that takes whatever libsndfile writes and keeps only its length.
struct NullSink {
    sf_count_t position = 0;
    sf_count_t length = 0;
};

sf_count_t SinkLength(void* sink) {
    return static_cast<NullSink*>(sink)->length;
}
sf_count_t SinkSeek(sf_count_t offset, int whence, void* sink) {
    auto& s = *static_cast<NullSink*>(sink);
    const sf_count_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.length : 0;
    s.position = std::max<sf_count_t>(0, base + offset);
    return s.position;
}
sf_count_t SinkRead(void*, sf_count_t, void*) {
    return 0;
}
sf_count_t SinkWrite(const void*, sf_count_t count, void* sink) {
    auto& s = *static_cast<NullSink*>(sink);
    s.position += count;
    s.length = std::max(s.length, s.position);
    return count;
}
sf_count_t SinkTell(void* sink) {
    return static_cast<NullSink*>(sink)->position;
}

// Whether libsndfile really writes `format`: sf_format_check passes some that opening refuses
// (MP3 inside WAV, MPEG layers I and II, Opus at rates it does not take), so a choice the user
// did not make is tried on a file that keeps nothing.
bool OpensForWriting(int format, int channels, int sampleRate) {
    if (!Writable(format, channels, sampleRate)) return false;
    SF_INFO info = InfoFor(format, channels, sampleRate);
    SF_VIRTUAL_IO io{&SinkLength, &SinkSeek, &SinkRead, &SinkWrite, &SinkTell};
    NullSink sink;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (file == nullptr) return false;
    sf_close(file);
    return true;
}

// The container part of `format`: for Ogg with its codec, since "opus" is a container for us.
int ContainerPart(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_OGG && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS) return format;
    return major;
}

// "FLAC (Free Lossless Audio Codec)" and the like, for the container bits of `format`.
std::string ContainerLabel(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 ||
        info.name == nullptr) {
        return "this format";
    }
    return info.name;
}

// What a container with a narrow range of channels or rates holds, for the message that refuses
// another: ": MP3 holds ..." or nothing.
std::string WhatItHolds(int container) {
    switch (container & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_MPEG:
            return ": MP3 holds 1 or 2 channels at 8000, 11025, 12000, 16000, 22050, 24000, "
                   "32000, 44100 or 48000 Hz";
        case SF_FORMAT_OGG:
            if ((container & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS) {
                return ": Opus holds 1 to 8 channels at 8000, 12000, 16000, 24000 or 48000 Hz";
            }
            return "";
        default:
            return "";
    }
}

std::string EncodingsFor(int container, int channels, int sampleRate) {
    std::string names;
    for (const Encoding& encoding : kEncodings) {
        const int format = (container & SF_FORMAT_TYPEMASK) | encoding.subtype;
        if (OpensForWriting(format, channels, sampleRate))
            names += (names.empty() ? "" : ", ") + std::string(encoding.name);
    }
    return names.empty() ? "none at this channel count and rate" : names;
}
}  // namespace

std::string ContainerNames() {
    std::string names;
    for (const Container& container : kContainers) {
        names += (names.empty() ? "" : ", ") + std::string(container.name);
    }
    return names;
}

std::string EncodingNames() {
    std::string names;
    for (const Encoding& encoding : kEncodings) {
        names += (names.empty() ? "" : ", ") + std::string(encoding.name);
    }
    return names;
}

std::optional<int> ContainerOfName(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() < 2) return std::nullopt;
    if (const Container* container = FindContainer(extension.substr(1))) return container->format;
    return std::nullopt;
}

std::string OutputNameFor(const std::string& fileName, const OutputFormatRequest& request) {
    const Container* container = FindContainer(request.container);
    if (container == nullptr) return fileName;
    return std::filesystem::path(fileName).replace_extension(container->name).string();
}

std::string ExtensionOf(int format) {
    const int container = ContainerPart(format);
    for (const Container& known : kContainers) {
        if (known.format == container) return known.name;
    }
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) == 0 &&
        info.extension != nullptr) {
        return info.extension;
    }
    return "audio";
}

int ChooseOutputFormat(int inputFormat, int channels, int sampleRate,
                       const OutputFormatRequest& request, const std::string& outputPath) {
    int container = ContainerPart(inputFormat);
    if (!request.container.empty()) {
        const Container* named = FindContainer(request.container);
        if (named == nullptr) {
            throw HostError("--format " + request.container +
                            " is not a format vibrato-host writes; use one of " + ContainerNames());
        }
        container = named->format;
    } else if (const std::optional<int> byName = ContainerOfName(outputPath)) {
        // ".wav" names WAVE_FORMAT_EXTENSIBLE and RF64 files too: an input of theirs keeps its
        // container, and with it the channel map and the 64-bit sizes.
        const int input = inputFormat & SF_FORMAT_TYPEMASK;
        const bool waveKin = input == SF_FORMAT_WAVEX || input == SF_FORMAT_RF64;
        if (!(*byName == SF_FORMAT_WAV && waveKin)) container = *byName;
    }
    const int major = container & SF_FORMAT_TYPEMASK;
    // Opus names its codec already.
    const bool codecGiven = (container & SF_FORMAT_SUBMASK) != 0;

    if (!request.encoding.empty()) {
        const Encoding* named = FindEncoding(request.encoding);
        if (named == nullptr) {
            throw HostError("--encoding " + request.encoding +
                            " is not an encoding vibrato-host knows; use one of " +
                            EncodingNames());
        }
        const int format = major | named->subtype;
        // An Opus file (by its name or --format) holds Opus: another codec in it would be a file
        // that lies about its content.
        if (codecGiven && named->subtype != (container & SF_FORMAT_SUBMASK)) {
            throw HostError("--encoding " + request.encoding + " cannot be written into " +
                            outputPath + ", an Ogg Opus file; name it .ogg for Ogg " +
                            request.encoding + ", or leave out --encoding");
        }
        if (!OpensForWriting(format, channels, sampleRate)) {
            throw HostError("--encoding " + request.encoding + " cannot be written in " +
                            ContainerLabel(major) + " with " + std::to_string(channels) +
                            " channels at " + std::to_string(sampleRate) +
                            " Hz; it can hold: " + EncodingsFor(major, channels, sampleRate));
        }
        return format;
    }
    if (codecGiven) {
        if (Writable(container, channels, sampleRate)) return container;
    } else {
        const int kept = major | (inputFormat & SF_FORMAT_SUBMASK);
        if (OpensForWriting(kept, channels, sampleRate)) return kept;
        // The usual encoding of the container, most precise first.
        for (const int subtype : {SF_FORMAT_PCM_24, SF_FORMAT_FLOAT, SF_FORMAT_PCM_16,
                                  SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III}) {
            if (OpensForWriting(major | subtype, channels, sampleRate)) return major | subtype;
        }
    }
    throw HostError("cannot write " + outputPath + " as " + ContainerLabel(major) + " with " +
                    std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                    " Hz" + WhatItHolds(container) + "; choose another --format");
}

void ApplyCompression(SNDFILE* file, int format, double level, const std::string& path) {
    // LAME's quality scale stops just short of the top: 1 would be its 10, which it refuses, and
    // its best is 9.999.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) level = std::min(level, 0.9999);
    if (sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level)) != SF_TRUE) {
        throw HostError("--compression does not apply to " + path + " (" + FormatName(format) +
                        "); it applies to FLAC, Ogg, Opus and MP3");
    }
}

}  // namespace host
