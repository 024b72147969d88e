// SPDX-License-Identifier: ISC
// The terminal that the settings window is shown in, taken over for the lifetime of a Terminal
// object: raw input (no echo, no line editing, one byte at a time), the alternate screen, the
// cursor hidden. Everything is put back when the object goes, and also when a signal ends or
// stops the program:
// - SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal that would end the program (SIGUSR1,
//   SIGALRM, SIGPIPE, the real-time ones, ...) are not acted on inside the handler; Wait() reports
//   them (through platform/files/FatalSignals.h, which owns their handlers), so that the program
//   can close its windows, remove its temporary files and leave through its ordinary way out,
//   after which it re-raises the signal (see RaiseAgain).
// - SIGTSTP (Ctrl+Z) is reported too; Suspend() gives the terminal back, stops the program, and
//   takes the terminal over again when it continues. SIGCONT after any other stop does the latter.
// - SIGWINCH is reported as a change of size.
// - A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) puts the terminal's mode
//   and screen back inside FatalSignals' handler, and then lets the signal go on.
// A signal that was ignored when the Terminal was made stays ignored. Only one Terminal may exist
// at a time.
#pragma once

#include <string>
#include <string_view>

namespace host::settings {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

struct TerminalEvent {
    std::string input;     // the bytes read, possibly none
    bool resized = false;  // SIGWINCH, or the program continued after a stop
    bool suspend = false;  // SIGTSTP: the caller should call Suspend()
    int terminate = 0;     // a signal that asks the program to end, or 0
    bool closed = false;   // the input reached its end (the terminal hung up)
};

class Terminal {
  public:
    // Takes over the terminal on `input` and `output`; throws HostError when they are not both a
    // terminal.
    Terminal(int input, int output);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    TerminalSize Size() const;

    // Waits up to `timeoutMs` milliseconds (-1: without limit) for input or a signal.
    TerminalEvent Wait(int timeoutMs);

    // Writes all of `bytes`; false when the terminal is gone.
    bool Write(std::string_view bytes);

    // Gives the terminal back, stops the program as SIGTSTP would, and takes it over again once
    // the program continues.
    void Suspend();

    // After the Terminal is gone: ends the program by `signal`, as the signal itself would have.
    [[noreturn]] static void RaiseAgain(int signal);

  private:
    void Enter();
    void Leave();

    int input_;
    int output_;
};

}  // namespace host::settings
