// SPDX-License-Identifier: ISC
#include "host/settings/TerminalKeys.h"

#include <cstdlib>

namespace host::settings {

namespace {

constexpr char kEscape = '\x1b';

struct Decoded {
    size_t length;  // bytes taken; 0 when the bytes so far may still become a longer sequence
    Key key;
};

Key CursorKey(char final) {
    switch (final) {
        case 'A':
            return Key::Up;
        case 'B':
            return Key::Down;
        case 'C':
            return Key::Right;
        case 'D':
            return Key::Left;
        case 'H':
            return Key::Home;
        case 'F':
            return Key::End;
        case 'Z':
            return Key::ShiftTab;
        default:
            return Key::Other;
    }
}

// "ESC [ 5 ~" and the like: the first parameter names the key, later ones are modifiers.
Key EditingKey(std::string_view parameters) {
    switch (std::atoi(std::string(parameters.substr(0, parameters.find(';'))).c_str())) {
        case 1:
        case 7:
            return Key::Home;
        case 4:
        case 8:
            return Key::End;
        case 5:
            return Key::PageUp;
        case 6:
            return Key::PageDown;
        default:
            return Key::Other;
    }
}

// A control sequence: ESC [, parameter and intermediate bytes (0x20..0x3F), one final byte
// (0x40..0x7E).
Decoded ControlSequence(std::string_view bytes) {
    for (size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) {
            const std::string_view parameters = bytes.substr(2, i - 2);
            const Key key = c == '~' ? EditingKey(parameters) : CursorKey(static_cast<char>(c));
            return {i + 1, key};
        }
        // Not a sequence after all: what came so far means nothing here.
        if (c < 0x20 || c > 0x3F) return {i, Key::Other};
    }
    return {0, Key::Other};
}

Decoded Decode(std::string_view bytes) {
    if (bytes[0] != kEscape) {
        const char c = bytes[0];
        if (c == '\t') return {1, Key::Tab};
        if (c == 'q' || c == 'Q') return {1, Key::Quit};
        return {1, Key::Other};
    }
    if (bytes.size() < 2) return {0, Key::Escape};
    if (bytes[1] == '[') return ControlSequence(bytes);
    if (bytes[1] == 'O') {
        if (bytes.size() < 3) return {0, Key::Escape};
        return {3, CursorKey(bytes[2])};
    }
    // ESC before an ordinary character: the Escape key, and the character is read on its own.
    return {1, Key::Escape};
}

}  // namespace

std::optional<Key> KeyDecoder::Next() {
    if (pending_.empty()) {
        flushing_ = false;
        return std::nullopt;
    }
    Decoded decoded = Decode(pending_);
    if (decoded.length == 0) {
        if (!flushing_) return std::nullopt;
        // Nothing more came: the ESC was a key of its own.
        decoded = {1, Key::Escape};
    }
    pending_.erase(0, decoded.length);
    if (pending_.empty()) flushing_ = false;
    return decoded.key;
}

bool KeyDecoder::WaitsForMore() const {
    return !pending_.empty() && Decode(pending_).length == 0;
}

}  // namespace host::settings
