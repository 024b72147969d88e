// SPDX-License-Identifier: ISC
// vibrato-host run on a pseudo-terminal, as a person runs it in a terminal window: the test
// types on the terminal's keyboard, changes its size, and reads the screen that the program drew,
// through a small emulation of the cursor addressing and erasing that the program uses.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hosttest {

// The screen of a terminal: the normal screen and the alternate one, text and reverse video per
// cell, as written by the escape sequences ESC [ row ; column H, ESC [ K, ESC [ J, ESC [ 7 m and
// ESC [ 27 m and ESC [ 0 m, ESC [ ? 1049 h/l and ESC [ ? 25 h/l, carriage return and newline.
class Screen {
  public:
    Screen(int columns, int rows);
    void Write(std::string_view bytes);
    void Resize(int columns, int rows);

    // The rows of the screen that is showing, blanks kept.
    const std::vector<std::string>& Rows() const { return alternate_ ? alt_.text : main_.text; }
    // The row that holds `text`, or -1.
    int RowWith(std::string_view text) const;
    // The text in reverse video on `row`.
    std::string Reversed(int row) const;
    bool Contains(std::string_view text) const { return RowWith(text) >= 0; }
    bool alternate() const { return alternate_; }
    bool cursorVisible() const { return cursorVisible_; }
    std::string Dump() const;

  private:
    struct Buffer {
        std::vector<std::string> text;
        std::vector<std::vector<bool>> reverse;
    };
    Buffer& Current() { return alternate_ ? alt_ : main_; }
    void Clear(Buffer& buffer);
    void Put(char c);
    void Erase(int row, int from);
    void Control(char final, const std::string& parameters);
    void NewLine();

    int columns_, rows_;
    Buffer main_, alt_;
    bool alternate_ = false;
    bool cursorVisible_ = true;
    bool reverse_ = false;
    int row_ = 0, column_ = 0;
    int savedRow_ = 0, savedColumn_ = 0;
    std::string pending_;  // an escape sequence not yet complete
};

class PseudoTerminal {
  public:
    PseudoTerminal(int columns, int rows);
    ~PseudoTerminal();

    // Starts vibrato-host with `args` on the terminal, as the leader of a session whose
    // controlling terminal it is; standard input, output and error all go to the terminal.
    void Start(const std::vector<std::string>& args);
    void Type(std::string_view keys);
    // Waits until the program has read everything typed so far.
    bool WaitUntilRead();
    // Reads what the program draws until `done` holds for the screen, or `limit` passes.
    bool WaitFor(const std::function<bool(const Screen&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Changes the terminal's size; the kernel tells the program with SIGWINCH.
    void Resize(int columns, int rows);
    // Waits for the program to end, reading its last output; the exit code, or -1 when a signal
    // ended it (then `signal` holds it).
    int Wait(int* signal = nullptr);

    pid_t pid() const { return pid_; }
    const Screen& screen() const { return screen_; }
    // The terminal's mode as the program left it.
    termios Mode() const;

  private:
    bool ReadSome(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    Screen screen_;
};

}  // namespace hosttest
