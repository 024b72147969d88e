#include "host/Progress.h"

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
}  // namespace

Progress::Progress(bool wanted, int64_t totalFrames, int32_t sampleRate)
    : active_(wanted && isatty(STDERR_FILENO)), total_(totalFrames), sampleRate_(sampleRate) {}

void Progress::Update(int64_t frames) {
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw(frames);
}

void Progress::Finish(int64_t frames) {
    if (!active_) return;
    Draw(frames);
    std::fputc('\n', stderr);
}

void Progress::Draw(int64_t frames) {
    if (total_ <= 0) {
        std::fprintf(stderr, "\r%s processed", Clock(frames, sampleRate_).c_str());
    } else {
        const double share = std::clamp(static_cast<double>(frames) / total_, 0.0, 1.0);
        const int filled = static_cast<int>(share * kBarWidth);
        std::fprintf(stderr, "\r[%s%s] %3d%%  %s of %s", std::string(filled, '#').c_str(),
                     std::string(kBarWidth - filled, '.').c_str(), static_cast<int>(share * 100),
                     Clock(frames, sampleRate_).c_str(), Clock(total_, sampleRate_).c_str());
    }
    std::fflush(stderr);
}

}  // namespace host
