// SPDX-License-Identifier: ISC
#include "host/DeclaredLength.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace host {

namespace {

class File {
  public:
    explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status {};
        if (fd_ >= 0 && fstat(fd_, &status) == 0) size_ = static_cast<uint64_t>(status.st_size);
    }
    ~File() {
        if (fd_ >= 0) close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    uint64_t size() const { return size_; }
    // `count` bytes at `offset`, or false.
    bool Read(uint64_t offset, void* bytes, size_t count) const {
        return fd_ >= 0 &&
               pread(fd_, bytes, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
    }

  private:
    int fd_;
    uint64_t size_ = 0;
};

uint64_t Little(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}
uint64_t Big(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// ".snd" (or "dns." little-endian), the offset of the audio, its size (all ones: unknown).
bool AuIsCut(const File& file) {
    unsigned char header[12];
    if (!file.Read(0, header, sizeof header)) return false;
    const bool big = std::memcmp(header, ".snd", 4) == 0;
    if (!big && std::memcmp(header, "dns.", 4) != 0) return false;
    const auto field = [&](int at) { return big ? Big(header + at, 4) : Little(header + at, 4); };
    const uint64_t offset = field(4), bytes = field(8);
    return bytes != 0xFFFFFFFFu && offset + bytes > file.size();
}

// RIFF chunks after "RF64"/"BW64" and "WAVE"; the "data" chunk's size, when all ones, is in the
// "ds64" chunk that comes first.
bool Rf64IsCut(const File& file) {
    unsigned char header[36];
    if (!file.Read(0, header, sizeof header) || std::memcmp(header + 12, "ds64", 4) != 0) {
        return false;
    }
    const uint64_t dataBytes = Little(header + 28, 8);
    for (uint64_t at = 12; at + 8 <= file.size();) {
        unsigned char chunk[8];
        if (!file.Read(at, chunk, sizeof chunk)) return false;
        uint64_t bytes = Little(chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (bytes == 0xFFFFFFFFu) bytes = dataBytes;
            return at + 8 + bytes > file.size();
        }
        at += 8 + bytes + (bytes & 1);
    }
    return false;
}

// Chunks named by GUIDs after the 40 bytes of the "riff" and "wave" GUIDs and the file's size,
// each a GUID, its size (header included) and its bytes, 8-byte aligned.
bool Wave64IsCut(const File& file) {
    constexpr unsigned char kData[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                         0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    for (uint64_t at = 40; at + 24 <= file.size();) {
        unsigned char chunk[24];
        if (!file.Read(at, chunk, sizeof chunk)) return false;
        const uint64_t bytes = Little(chunk + 16, 8);
        if (std::memcmp(chunk, kData, sizeof kData) == 0) return at + bytes > file.size();
        if (bytes < 24) return false;
        at += (bytes + 7) & ~uint64_t{7};
    }
    return false;
}

}  // namespace

const char* WhyCutShort(const std::string& path, int format, long long frames) {
    constexpr const char* kPromised = "its header promises more audio than the file holds";
    bool cut = false;
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_OGG:
            // A whole Ogg stream ends with a page that tells its length.
            if (frames == SF_COUNT_MAX || frames < 0) {
                return "its last page, which tells its length, is missing";
            }
            break;
        case SF_FORMAT_AU:
            cut = AuIsCut(File(path));
            break;
        case SF_FORMAT_RF64:
            cut = Rf64IsCut(File(path));
            break;
        case SF_FORMAT_W64:
            cut = Wave64IsCut(File(path));
            break;
        default:
            break;
    }
    return cut ? kPromised : nullptr;
}

}  // namespace host
