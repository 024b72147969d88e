// SPDX-License-Identifier: ISC
#include "host/AudioFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ContainerLimits.h"
#include "host/DeclaredLength.h"
#include "host/Errors.h"
#include "host/MpegStream.h"
#include "host/MutedStandardError.h"

namespace host {

namespace {
// libsndfile's own texts ("System error : ...", "Error : ...") trimmed to the reason itself.
std::string Trimmed(std::string text) {
    for (const char* prefix : {"System error : ", "Error : ", "Error: "}) {
        if (text.starts_with(prefix)) text.erase(0, std::strlen(prefix));
    }
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

// The name of a container (`format` holds only its bits) or of a sample encoding (only those).
std::string FormatPartName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 ||
        info.name == nullptr) {
        return "format 0x" + std::to_string(format);
    }
    return info.name;
}
// libsndfile reads a WAV or AIFF file whose audio chunk ends early without complaint, as a
// shorter file: its length is what is there. The chunk interface gives the size the header
// declares, which is compared with what libsndfile found. The largest and the zero size mark a
// file written as a stream, whose header never learnt its length; those are not cut.
bool AudioChunkIsCut(SNDFILE* file, const SF_INFO& info) {
    const std::optional<uint64_t> held = AudioBytes(info.format, info.channels, info.frames);
    if (!held || !ExactlySized(info.format)) return false;
    struct Chunk {
        const char* id;
        uint32_t before;  // bytes of the chunk ahead of the audio
    };
    for (const Chunk& chunk : {Chunk{"data", 0}, Chunk{"SSND", 8}}) {
        SF_CHUNK_INFO wanted{};
        std::snprintf(wanted.id, sizeof wanted.id, "%s", chunk.id);
        wanted.id_size = 4;
        SF_CHUNK_ITERATOR* found = sf_get_chunk_iterator(file, &wanted);
        if (found == nullptr) continue;
        SF_CHUNK_INFO size{};
        if (sf_get_chunk_size(found, &size) != SF_ERR_NO_ERROR) continue;
        if (size.datalen == 0xFFFFFFFFu || size.datalen == 0 || size.datalen < chunk.before) {
            continue;
        }
        return size.datalen - chunk.before > *held;
    }
    return false;
}
}  // namespace

// An MPEG file that libsndfile reads as one whose end cannot be sought. Without a Xing or Info
// header libmpg123 learns the stream's size by seeking to the end, and estimates the length from
// it and the first frame's bit rate; libsndfile then stops reading at that estimate, which for a
// variable bit rate can be a fraction of the audio. Refused that seek, libmpg123 knows no length,
// and libsndfile reads to the end.
class UnsizedFile {
  public:
    explicit UnsizedFile(int fd) : fd_(fd) {}
    ~UnsizedFile() { close(fd_); }
    UnsizedFile(const UnsizedFile&) = delete;
    UnsizedFile& operator=(const UnsizedFile&) = delete;

    // Reads through `io` with this object as the user data.
    static SF_VIRTUAL_IO io;

  private:
    static int Fd(void* file) { return static_cast<UnsizedFile*>(file)->fd_; }
    static sf_count_t Length(void* file) {
        struct stat status {};
        return fstat(Fd(file), &status) == 0 ? status.st_size : -1;
    }
    static sf_count_t Seek(sf_count_t offset, int whence, void* file) {
        return whence == SEEK_END ? -1 : lseek(Fd(file), offset, whence);
    }
    static sf_count_t Read(void* bytes, sf_count_t count, void* file) {
        ssize_t got;
        do {
            got = read(Fd(file), bytes, static_cast<size_t>(count));
        } while (got < 0 && errno == EINTR);
        return got < 0 ? 0 : got;
    }
    static sf_count_t Tell(void* file) { return lseek(Fd(file), 0, SEEK_CUR); }

    int fd_;
};
SF_VIRTUAL_IO UnsizedFile::io{Length, Seek, Read, nullptr, Tell};

namespace {
// Records with room for the longest coding history and tag text a file may carry.
typedef SF_BROADCAST_INFO_VAR(16384) BroadcastInfo;
typedef SF_CART_INFO_VAR(16384) CartInfo;

// Copies one kind of information from `in` to `out` when `in` has it; `out` takes what its
// format can hold and quietly leaves the rest. `used` is the size of what was read: libsndfile
// refuses to set a variable-length record much larger than its contents.
template <typename Info, typename Used>
void Copy(SNDFILE* in, SNDFILE* out, int get, int set, Info& record, Used used) {
    if (sf_command(in, get, &record, sizeof record) == SF_TRUE) {
        sf_command(out, set, &record, static_cast<int>(used(record)));
    }
}
template <typename Info>
size_t WholeSize(const Info& record) {
    return sizeof record;
}

// What libsndfile can carry from a WAV or AIFF input besides the audio and its strings: the
// speaker of each channel, broadcast (BWF bext) and cart information, cue points and the
// instrument's loops. All must be set before the first audio is written.
void CopyChunks(SNDFILE* in, SNDFILE* out, int channels) {
    std::vector<int> map(static_cast<size_t>(channels));
    if (sf_command(in, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) == SF_TRUE) {
        sf_command(out, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int)));
    }
    auto broadcast = std::make_unique<BroadcastInfo>();
    Copy(in, out, SFC_GET_BROADCAST_INFO, SFC_SET_BROADCAST_INFO, *broadcast,
         [](const BroadcastInfo& info) {
             return offsetof(BroadcastInfo, coding_history) + info.coding_history_size;
         });
    auto cart = std::make_unique<CartInfo>();
    Copy(in, out, SFC_GET_CART_INFO, SFC_SET_CART_INFO, *cart,
         [](const CartInfo& info) { return offsetof(CartInfo, tag_text) + info.tag_text_size; });
    auto cues = std::make_unique<SF_CUES>();
    Copy(in, out, SFC_GET_CUE, SFC_SET_CUE, *cues, WholeSize<SF_CUES>);
    SF_INSTRUMENT instrument{};
    Copy(in, out, SFC_GET_INSTRUMENT, SFC_SET_INSTRUMENT, instrument, WholeSize<SF_INSTRUMENT>);
}
}  // namespace

AudioInput::AudioInput(const std::string& path) : path_(path) {
    // libsndfile's own message for a missing file ("System error") says less than errno does.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw HostError(WithErrno("cannot read " + path, errno));
    if (S_ISDIR(status.st_mode)) throw HostError("cannot read " + path + ": it is a folder");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw HostError(WithErrno("cannot read " + path, errno));

    {
        const MutedStandardError quiet;
        file_.reset(sf_open_fd(fd, SFM_READ, &info_, SF_TRUE));
    }
    if (!file_) {
        throw HostError(path + " is not an audio file that can be read: " + SndfileReason(nullptr) +
                        "; name an audio file");
    }
    const bool mpeg = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    const bool tagged = mpeg && MpegTellsItsLength(path);
    if (mpeg && !tagged && S_ISREG(status.st_mode)) {
        const int again = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (again < 0) throw HostError(WithErrno("cannot read " + path, errno));
        auto unsized = std::make_unique<UnsizedFile>(again);
        SF_INFO info{};
        SNDFILE* reopened = nullptr;
        {
            const MutedStandardError quiet;
            reopened = sf_open_virtual(&UnsizedFile::io, SFM_READ, &info, unsized.get());
        }
        if (reopened == nullptr) {
            throw HostError(path + " is not an audio file that can be read: " +
                            SndfileReason(nullptr) + "; name an audio file");
        }
        file_.reset(reopened);
        unsized_ = std::move(unsized);
        info_ = info;
    }
    if (S_ISREG(status.st_mode)) {
        const char* cut = AudioChunkIsCut(file_.get(), info_)
                              ? "its header promises more audio than the file holds"
                              : WhyCutShort(path, info_.format, info_.frames);
        if (cut != nullptr) {
            throw HostError(path + " is truncated: " + cut + "; use a complete copy");
        }
    }
    lengthPromised_ = lengthKnown() && (!mpeg || tagged);
    if (const double after = tagged && lengthPromised_ ? MpegSecondsAfterItsTag(path) : 0;
        after > 0) {
        const double counted = static_cast<double>(info_.frames) / info_.samplerate;
        char text[160];
        std::snprintf(text, sizeof text,
                      "%.1f s of MPEG audio follow the %.1f s its Xing header counts (files "
                      "joined?); only the first %.1f s are processed",
                      after, counted, counted);
        warning_ = path + ": " + text;
    }
    if (info_.channels > kMaxChannels) {
        throw HostError(path + " has " + std::to_string(info_.channels) +
                        " channels; the plug-in processes at most " + std::to_string(kMaxChannels));
    }
}

AudioInput::~AudioInput() = default;

std::string DiskFailure(int savedErrno) {
    switch (savedErrno) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
            return std::strerror(savedErrno);
        default:
            return "";
    }
}

std::string WriteFailureReason(SNDFILE* file, int savedErrno) {
    const std::string disk = DiskFailure(savedErrno);
    return disk.empty() ? SndfileReason(file) : disk;
}

std::string SndfileReason(SNDFILE* file) {
    return SndfileReasonOf(sf_error(file), sf_strerror(file));
}

std::string SndfileReasonOf(int code, const char* text) {
    switch (code) {
        case SF_ERR_NO_ERROR:
            return "libsndfile gave no reason";
        case SF_ERR_UNRECOGNISED_FORMAT:
            return "its format is not one that libsndfile reads";
        case SF_ERR_MALFORMED_FILE:
            return "it is malformed or damaged";
        case SF_ERR_UNSUPPORTED_ENCODING:
            return "its sample encoding is not supported";
        case SF_ERR_SYSTEM:
            return Trimmed(text);
        default:
            return "libsndfile reports \"" + Trimmed(text) + "\"";
    }
}

std::string FormatName(int format) {
    return FormatPartName(format & SF_FORMAT_TYPEMASK) + ", " +
           FormatPartName(format & SF_FORMAT_SUBMASK);
}

SndfileHandle OpenOutputLike(int fd, const AudioInput& input, int format, const std::string& path) {
    SF_INFO info{};
    info.format = format;
    info.channels = input.info().channels;
    info.samplerate = input.info().samplerate;
    // Looked at first: a failed open may close `fd`.
    struct stat status {};
    const bool stream =
        fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
    errno = 0;
    SndfileHandle file(sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
    if (!file) {
        // The header could not be written: a reason of the disk, not of the format.
        if (const std::string disk = DiskFailure(errno); !disk.empty()) {
            throw HostError("cannot write " + path + ": " + disk);
        }
        if (stream) {
            throw HostError("cannot write " + path + " as " + FormatName(format) +
                            " into a FIFO or pipe: the format's header is written last, when the "
                            "length is known; write a regular file, or choose --format au or flac");
        }
        throw HostError("cannot write " + path + " as " + FormatName(format) + " with " +
                        std::to_string(info.channels) + " channels at " +
                        std::to_string(info.samplerate) + " Hz: " + SndfileReason(nullptr) +
                        "; choose another --format or --encoding");
    }
    // The cubic interpolation can overshoot full scale; integer encodings clip instead of
    // wrapping around.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
        if (const char* text = sf_get_string(input.handle(), kind)) {
            sf_set_string(file.get(), kind, text);
        }
    }
    CopyChunks(input.handle(), file.get(), info.channels);
    return file;
}

}  // namespace host
