// SPDX-License-Identifier: ISC
// Progress bars on standard error, redrawn at most ten times a second. They draw only when
// standard error is a terminal, so logs and pipes get no control characters.
//
// A Progress follows one file. With several files at once, each file's Progress feeds one
// OverallProgress, which draws the only bar: the frames of every file together.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace host {

class OverallProgress {
  public:
    // `totalFrames`: the frames of every file together, < 0 when some length is not known in
    // advance; the bar then shows files and time only. Files may differ in rate, so the time
    // shown is the time spent.
    OverallProgress(bool wanted, int64_t totalFrames, int files);

    bool active() const { return active_; }
    // Safe from any thread.
    void Add(int64_t frames);
    void FileDone();
    // Draws the final state and ends the line; called once, after every file.
    void Finish();

  private:
    void DrawIfDue(bool force);

    bool active_;
    int64_t total_;
    int files_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<int64_t> frames_{0};
    std::atomic<int> done_{0};
    std::mutex drawing_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

class Progress {
  public:
    // `totalFrames` < 0: the length is not known in advance; the bar then shows time only.
    Progress(bool wanted, int64_t totalFrames, int32_t sampleRate);
    // A file of several: its frames go to `overall`, which draws.
    explicit Progress(OverallProgress& overall);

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
    OverallProgress* overall_ = nullptr;
    int64_t reported_ = 0;  // frames already handed to overall_
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace host
