// SPDX-License-Identifier: ISC
#include "host/settings/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "host/Errors.h"
#include "platform/files/FatalSignals.h"

namespace host::settings {

namespace {

// Alternate screen on, cursor hidden; and the way back, attributes reset first.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The signals that ask the window to change rather than end; those that end the program are
// reported, and crashes handled, by platform/files/FatalSignals.h, the one owner of their
// handlers.
constexpr int kWindowSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// What the signal handlers need, in plain globals: they may touch nothing else.
int wakeRead = -1, wakeWrite = -1;
termios savedMode{};
bool taken = false;  // the terminal is in raw mode on the alternate screen
struct sigaction previousActions[NSIG];

void OnReported(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = write(wakeWrite, &byte, 1);
    errno = saved;
}

void Install(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction before {};
    sigaction(signal, &action, &before);
    // A signal the program was started to ignore (nohup, a shell's background job) stays ignored.
    if (before.sa_handler == SIG_IGN) sigaction(signal, &before, nullptr);
    if (previous != nullptr) *previous = before;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

Terminal::Terminal(int input, int output) : input_(input), output_(output) {
    if (!isatty(input) || !isatty(output)) {
        throw HostError(
            "the settings window needs a terminal on standard input and output; use --print to "
            "print it once as text");
    }
    if (tcgetattr(input, &savedMode) != 0) {
        throw HostError("cannot read the terminal's mode");
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw HostError("cannot create the pipe that signals wake the settings window with");
    }
    wakeRead = pipeEnds[0], wakeWrite = pipeEnds[1];
    for (int signal : kWindowSignals) Install(signal, OnReported, &previousActions[signal]);
    files::ReportEndingSignalsTo(wakeWrite);
    Enter();
}

Terminal::~Terminal() {
    Leave();
    files::StopReportingEndingSignals();
    for (int signal : kWindowSignals) sigaction(signal, &previousActions[signal], nullptr);
    close(wakeRead);
    close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

void Terminal::Enter() {
    termios raw = savedMode;
    // Bytes as they come, unechoed and untranslated; Ctrl+C and Ctrl+Z still raise their signals,
    // and output keeps its newline translation.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Armed first: from the moment the mode changes, a crash gives the terminal back.
    files::ArmTerminalRestore(input_, output_, savedMode, kLeaveScreen);
    tcsetattr(input_, TCSANOW, &raw);
    WriteAll(output_, kEnterScreen);
    taken = true;
}

void Terminal::Leave() {
    if (!taken) return;
    taken = false;
    WriteAll(output_, kLeaveScreen);
    tcsetattr(input_, TCSANOW, &savedMode);
    files::DisarmTerminalRestore();
}

TerminalSize Terminal::Size() const {
    winsize size{};
    if (ioctl(output_, TIOCGWINSZ, &size) != 0 && ioctl(input_, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row};
}

TerminalEvent Terminal::Wait(int timeoutMs) {
    TerminalEvent event;
    pollfd fds[2] = {{input_, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    if (poll(fds, std::size(fds), timeoutMs) < 0 && errno != EINTR) {
        event.closed = true;
        return event;
    }
    unsigned char signals[64];
    ssize_t count = 0;
    while ((count = read(wakeRead, signals, sizeof signals)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            switch (signals[i]) {
                case SIGWINCH:
                    event.resized = true;
                    break;
                case SIGTSTP:
                    event.suspend = true;
                    break;
                case SIGCONT:
                    // Stopped by someone else while the terminal was ours: the shell has had it
                    // in the meantime.
                    Enter();
                    event.resized = true;
                    break;
                default:
                    event.terminate = signals[i];
                    break;
            }
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[256];
        const ssize_t got = read(input_, bytes, sizeof bytes);
        if (got > 0) {
            event.input.assign(bytes, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            event.closed = true;
        }
    }
    return event;
}

bool Terminal::Write(std::string_view bytes) {
    return WriteAll(output_, bytes);
}

void Terminal::Suspend() {
    Leave();
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Here again after SIGCONT.
    Install(SIGTSTP, OnReported, nullptr);
    Enter();
}

void Terminal::RaiseAgain(int signal) {
    std::signal(signal, SIG_DFL);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace host::settings
