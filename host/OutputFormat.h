// SPDX-License-Identifier: ISC
// The output file's format: the input's, unless the user names a container (--format, or an
// output name ending in a known extension), a sample encoding (--encoding) or a compression level
// (--compression).
#pragma once

#include <sndfile.h>

#include <optional>
#include <string>

namespace host {

struct OutputFormatRequest {
    std::string container;              // "flac", "wav", ...; empty: from OUT's name or the input
    std::string encoding;               // "16", "24", "float", "vorbis", ...; empty: see below
    std::optional<double> compression;  // 0 (fastest, largest) to 1 (smallest)
    bool dither = false;                // TPDF dither for integer encodings
};

// The container names --format takes and the encoding names --encoding takes, for --help.
std::string ContainerNames();
std::string EncodingNames();

// The libsndfile format (container and encoding) to write `outputPath` in, for an input of
// format `inputFormat`. Without a named encoding the input's is kept where the container can
// hold it, else the container's usual one (24-bit for FLAC from floating point, Vorbis for Ogg).
// Throws HostError for an unknown name or an encoding the container cannot hold, naming those
// it can.
int ChooseOutputFormat(int inputFormat, int channels, int sampleRate,
                       const OutputFormatRequest& request, const std::string& outputPath);

// The container named by the extension of `path` ("take.flac" gives FLAC), if it is one we know.
std::optional<int> ContainerOfName(const std::string& path);

// `fileName` as an output name: with the extension of the requested container, if one is
// requested ("take.wav" with --format flac gives "take.flac"), else as it is.
std::string OutputNameFor(const std::string& fileName, const OutputFormatRequest& request);

// The extension a file of `format` usually has, without the dot: "flac", "wav", ...
std::string ExtensionOf(int format);

// Sets the compression level of `file`, just opened for writing. Throws HostError when its format
// has no compression level.
void ApplyCompression(SNDFILE* file, int format, double level, const std::string& path);

}  // namespace host
