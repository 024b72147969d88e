// A one-line progress bar on standard error, redrawn at most ten times a second. It draws only
// when standard error is a terminal, so logs and pipes get no control characters.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

class Progress {
  public:
    // `totalFrames` < 0: the length is not known in advance; the bar then shows time only.
    Progress(bool wanted, int64_t totalFrames, int32_t sampleRate);

    bool active() const { return active_; }
    // Called by one thread at a time with the frames written so far.
    void Update(int64_t frames);
    // Draws the final state and ends the line.
    void Finish(int64_t frames);

  private:
    void Draw(int64_t frames);

    bool active_;
    int64_t total_;
    int32_t sampleRate_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace host
