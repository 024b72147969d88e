// SPDX-License-Identifier: ISC
#include "host/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace host {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string Clock(int64_t frames, int32_t sampleRate) {
    const int64_t seconds = sampleRate > 0 ? frames / sampleRate : 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Writes `line` over the current line of standard error, cut to the terminal's width: a line one
// column too long would wrap, and every redraw would then add a line.
void DrawLine(std::string line) {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
        line.size() >= size.ws_col) {
        line.resize(size.ws_col - 1);
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

// "[#########.....]  42%" for `frames` of `total`.
std::string Bar(int64_t frames, int64_t total) {
    const double share = std::clamp(static_cast<double>(frames) / total, 0.0, 1.0);
    const int filled = static_cast<int>(share * kBarWidth);
    char percent[8];
    std::snprintf(percent, sizeof(percent), "%3d%%", static_cast<int>(share * 100));
    // Appended piece by piece: GCC 12 reports a false overlap in "literal" + std::string&&.
    std::string bar(1, '[');
    bar.append(filled, '#').append(kBarWidth - filled, '.').append("] ").append(percent);
    return bar;
}
}  // namespace

OverallProgress::OverallProgress(bool wanted, int64_t totalFrames, int files)
    : active_(wanted && isatty(STDERR_FILENO)),
      total_(totalFrames),
      files_(files),
      start_(std::chrono::steady_clock::now()) {}

void OverallProgress::Add(int64_t frames) {
    frames_.fetch_add(frames, std::memory_order_relaxed);
    DrawIfDue(false);
}

void OverallProgress::FileDone() {
    done_.fetch_add(1, std::memory_order_relaxed);
    DrawIfDue(false);
}

void OverallProgress::Finish() {
    if (!active_) return;
    DrawIfDue(true);
    std::fputc('\n', stderr);
}

void OverallProgress::DrawIfDue(bool force) {
    if (!active_) return;
    // A worker never waits for the bar: whoever holds it draws.
    std::unique_lock lock(drawing_, std::try_to_lock);
    if (!force && !lock.owns_lock()) return;
    if (!lock.owns_lock()) lock.lock();
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    const int64_t frames = frames_.load(std::memory_order_relaxed);
    const std::string files = std::to_string(done_.load(std::memory_order_relaxed)) + " of " +
                              std::to_string(files_) + " files";
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
    const std::string elapsed = Clock(spent, 1) + " elapsed";
    DrawLine(total_ <= 0 ? files + "  " + elapsed
                         : Bar(frames, total_) + "  " + files + "  " + elapsed);
}

Progress::Progress(bool wanted, int64_t totalFrames, int32_t sampleRate)
    : active_(wanted && isatty(STDERR_FILENO)), total_(totalFrames), sampleRate_(sampleRate) {}

Progress::Progress(OverallProgress& overall)
    : active_(false), total_(-1), sampleRate_(0), overall_(&overall) {}

void Progress::Update(int64_t frames) {
    if (overall_ != nullptr) {
        overall_->Add(frames - reported_);
        reported_ = frames;
        return;
    }
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw(frames);
}

void Progress::Finish(int64_t frames) {
    if (overall_ != nullptr) {
        Update(frames);
        return;
    }
    if (!active_) return;
    Draw(frames);
    std::fputc('\n', stderr);
}

void Progress::Draw(int64_t frames) {
    DrawLine(total_ <= 0 ? Clock(frames, sampleRate_) + " processed"
                         : Bar(frames, total_) + "  " + Clock(frames, sampleRate_) + " of " +
                               Clock(total_, sampleRate_));
}

}  // namespace host
