// SPDX-License-Identifier: ISC
// What the fuzz targets share: the input read as a stream of small numbers and texts, and a
// private machine root for the targets that touch files or the registry.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzzing {

// Reads the fuzz input as a stream of small numbers; past the end everything is 0.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return position_ >= size_; }
    size_t Remaining() const { return size_ - position_; }
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t Long() { return Word() | (static_cast<uint32_t>(Word()) << 16); }
    double Double() {
        uint64_t bits = Long() | (static_cast<uint64_t>(Long()) << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The next `count` bytes (fewer at the end) as they are.
    std::string Bytes(size_t count) {
        if (count > Remaining()) count = Remaining();
        std::string bytes(reinterpret_cast<const char*>(data_ + position_), count);
        position_ += count;
        return bytes;
    }
    // A wide text of up to `maxLength` characters: printable ASCII as it is, the other bytes
    // picked from characters that encoders and parsers tend to get wrong.
    std::wstring Text(size_t maxLength) {
        static constexpr wchar_t kAwkward[] = {
            L'\0',    L'\t',  L'\n',  L'\r',    L' ',       L'"',   L'=',   L'[',
            L']',     L';',   0x00E9, 0x00DC,   0x4E2D,     0xFFFD, 0xFEFF, 0x1F3B5,
            0x10FFFF, 0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF, 0x0085, 0x2028, L'\\'};
        const size_t length = Byte() % (maxLength + 1);
        std::wstring text;
        for (size_t i = 0; i < length && !Done(); ++i) {
            const uint8_t b = Byte();
            if (b >= 0x20 && b < 0x7F)
                text += static_cast<wchar_t>(b);
            else
                text += static_cast<wchar_t>(kAwkward[b % (sizeof kAwkward / sizeof *kAwkward)]);
        }
        return text;
    }

    // Mostly one of `choices` (a byte below `threshold` picks one), else a made-up text.
    template <size_t N>
    std::wstring OneOf(const wchar_t* const (&choices)[N], uint8_t threshold, size_t maxLength) {
        const uint8_t pick = Byte();
        if (pick < threshold) return choices[pick % N];
        return Text(maxLength);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A fresh folder as the machine root (WINAPI_PREFIX) for the whole run: under TMPDIR when it is
// set (scripts/fuzz.sh points it into its work folder, which it clears, since libFuzzer does not
// always end the process through exit), else on a memory file system when there is one.
inline const std::filesystem::path& MachineRoot() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path base =
            std::getenv("TMPDIR") == nullptr && std::filesystem::exists("/dev/shm")
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        std::string pattern = (base / "fuzz-machine-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        ::setenv("WINAPI_PREFIX", pattern.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(MachineRoot(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return root;
}

}  // namespace fuzzing
