// SPDX-License-Identifier: ISC
#include "tests/host_settings/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace hosttest {

Screen::Screen(int columns, int rows) : columns_(columns), rows_(rows) {
    Clear(main_);
    Clear(alt_);
}

void Screen::Clear(Buffer& buffer) {
    buffer.text.assign(static_cast<size_t>(rows_), std::string(static_cast<size_t>(columns_), ' '));
    buffer.reverse.assign(static_cast<size_t>(rows_),
                          std::vector<bool>(static_cast<size_t>(columns_), false));
}

void Screen::Resize(int columns, int rows) {
    columns_ = columns, rows_ = rows;
    for (Buffer* buffer : {&main_, &alt_}) {
        buffer->text.resize(static_cast<size_t>(rows),
                            std::string(static_cast<size_t>(columns), ' '));
        buffer->reverse.resize(static_cast<size_t>(rows));
        for (auto& line : buffer->text) line.resize(static_cast<size_t>(columns), ' ');
        for (auto& line : buffer->reverse) line.resize(static_cast<size_t>(columns), false);
    }
    row_ = std::min(row_, rows_ - 1), column_ = std::min(column_, columns_ - 1);
}

void Screen::NewLine() {
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    Buffer& buffer = Current();
    buffer.text.erase(buffer.text.begin());
    buffer.text.emplace_back(static_cast<size_t>(columns_), ' ');
    buffer.reverse.erase(buffer.reverse.begin());
    buffer.reverse.emplace_back(static_cast<size_t>(columns_), false);
}

void Screen::Put(char c) {
    // Continuation bytes of a UTF-8 character take no cell of their own.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) return;
    if (column_ >= columns_) {
        column_ = 0;
        NewLine();
    }
    Buffer& buffer = Current();
    buffer.text[static_cast<size_t>(row_)][static_cast<size_t>(column_)] = c;
    buffer.reverse[static_cast<size_t>(row_)][static_cast<size_t>(column_)] = reverse_;
    ++column_;
}

void Screen::Erase(int row, int from) {
    Buffer& buffer = Current();
    for (int column = std::max(from, 0); column < columns_; ++column) {
        buffer.text[static_cast<size_t>(row)][static_cast<size_t>(column)] = ' ';
        buffer.reverse[static_cast<size_t>(row)][static_cast<size_t>(column)] = false;
    }
}

void Screen::Control(char final, const std::string& parameters) {
    const bool isPrivate = !parameters.empty() && parameters[0] == '?';
    std::vector<int> numbers;
    std::string rest = isPrivate ? parameters.substr(1) : parameters;
    for (size_t at = 0; at <= rest.size();) {
        const size_t end = std::min(rest.find(';', at), rest.size());
        numbers.push_back(std::atoi(rest.substr(at, end - at).c_str()));
        at = end + 1;
    }
    switch (final) {
        case 'H':
            row_ = std::clamp(numbers[0] - 1, 0, rows_ - 1);
            column_ = std::clamp((numbers.size() > 1 ? numbers[1] : 1) - 1, 0, columns_ - 1);
            break;
        case 'K':
            Erase(row_, column_);
            break;
        case 'J':
            Erase(row_, column_);
            for (int row = row_ + 1; row < rows_; ++row) Erase(row, 0);
            break;
        case 'm':
            for (int number : numbers) {
                if (number == 7) reverse_ = true;
                if (number == 27 || number == 0) reverse_ = false;
            }
            break;
        case 'h':
        case 'l':
            // The alternate screen keeps the normal screen's cursor for the way back.
            if (isPrivate && numbers[0] == 1049 && alternate_ != (final == 'h')) {
                alternate_ = final == 'h';
                if (alternate_) {
                    Clear(alt_);
                    savedRow_ = row_, savedColumn_ = column_;
                } else {
                    row_ = savedRow_, column_ = savedColumn_;
                }
            }
            if (isPrivate && numbers[0] == 25) cursorVisible_ = final == 'h';
            break;
        default:
            throw std::runtime_error("unexpected control sequence ESC [ " + parameters + final);
    }
}

void Screen::Write(std::string_view bytes) {
    for (char c : bytes) {
        if (!pending_.empty()) {
            pending_ += c;
            if (pending_.size() == 2 && c != '[') {
                throw std::runtime_error("unexpected escape sequence");
            }
            if (pending_.size() > 2 && c >= 0x40 && c <= 0x7E) {
                Control(c, pending_.substr(2, pending_.size() - 3));
                pending_.clear();
            }
            continue;
        }
        if (c == '\x1b') {
            pending_ = c;
        } else if (c == '\r') {
            column_ = 0;
        } else if (c == '\n') {
            NewLine();
        } else {
            Put(c);
        }
    }
}

int Screen::RowWith(std::string_view text) const {
    const auto& rows = Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].find(text) != std::string::npos) return static_cast<int>(row);
    }
    return -1;
}

std::string Screen::Reversed(int row) const {
    const Buffer& buffer = alternate_ ? alt_ : main_;
    if (row < 0 || row >= rows_) return {};
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        if (buffer.reverse[static_cast<size_t>(row)][static_cast<size_t>(column)]) {
            text += buffer.text[static_cast<size_t>(row)][static_cast<size_t>(column)];
        }
    }
    return text;
}

std::string Screen::Dump() const {
    std::string dump = alternate_ ? "(alternate screen)\n" : "(normal screen)\n";
    for (const std::string& row : Rows()) dump += "|" + row + "|\n";
    return dump;
}

PseudoTerminal::PseudoTerminal(int columns, int rows) : screen_(columns, rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
}

void PseudoTerminal::Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{HOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave_, fd);
        execv(HOST_PATH, pointers.data());
        _exit(127);
    }
}

void PseudoTerminal::Type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t written = write(master_, keys.data(), keys.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::runtime_error("cannot type on the terminal");
        keys.remove_prefix(static_cast<size_t>(written));
    }
}

bool PseudoTerminal::WaitUntilRead() {
    return WaitFor([this](const Screen&) {
        int unread = 0;
        return ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0;
    });
}

bool PseudoTerminal::ReadSome(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0 || !(fd.revents & POLLIN)) return false;
    char bytes[4096];
    const ssize_t got = read(master_, bytes, sizeof bytes);
    if (got <= 0) return false;
    screen_.Write(std::string_view(bytes, static_cast<size_t>(got)));
    return true;
}

bool PseudoTerminal::WaitFor(const std::function<bool(const Screen&)>& done,
                             std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done(screen_)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        ReadSome(50);
    }
    return true;
}

void PseudoTerminal::Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    screen_.Resize(columns, rows);
}

int PseudoTerminal::Wait(int* signal) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        ReadSome(50);
    }
    while (ReadSome(0)) {
    }
    pid_ = -1;
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

termios PseudoTerminal::Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
}

}  // namespace hosttest
