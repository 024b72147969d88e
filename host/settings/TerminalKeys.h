// SPDX-License-Identifier: ISC
// The keys of a terminal in raw mode, decoded from the bytes it sends: plain characters, and the
// escape sequences of the cursor and editing keys in both the normal and the application cursor
// mode (ESC [ ... and ESC O ...), with or without modifier parameters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::settings {

enum class Key {
    Tab,
    ShiftTab,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Escape,
    Quit,   // q or Q
    Other,  // anything else: a character or a sequence the settings window has no use for
};

// Bytes in, keys out. A lone ESC is the Escape key only once no more bytes follow it: Next()
// holds it back while the input could still be the start of a sequence (WaitsForMore()), and the
// caller, after a short wait without more input, calls Flush() to take what is there as it is.
class KeyDecoder {
  public:
    void Feed(std::string_view bytes) { pending_.append(bytes); }
    std::optional<Key> Next();
    bool WaitsForMore() const;
    void Flush() { flushing_ = true; }

  private:
    std::string pending_;
    bool flushing_ = false;
};

}  // namespace host::settings
