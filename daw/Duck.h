// SPDX-License-Identifier: ISC
// A short dip of the output that hides a change no glide can: the centre delay moving to a new
// depth range (the dry signal jumps with it), or the LFO's phase re-aligned to the song when tempo
// sync goes on or the note value changes. The output fades out, the change happens while it is
// silent, and the output fades back in.
//
// The gain follows the smoothstep of degree 7 both ways: its first three derivatives are 0 at
// either end, so neither the gain nor its slope nor its bend jumps where a fade starts or ends.
// A jump in the gain's slope multiplies the tone into a step of its fourth difference, which is
// what a listener hears as a click; a linear or a raised-cosine fade has one where it starts.
// The frame before the change and the frame after it are both silent, so the samples on either
// side of the change meet at 0 with flat derivatives.
//
// Not a glide: a change asked for while the output fades back in waits until it is full again,
// since a fade reversed half-way would put a kink in the gain.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vibrato::daw {

class Duck {
  public:
    // Each fade's length in frames (1 or more).
    void Configure(int32_t fadeFrames) { fadeFrames_ = std::max<int32_t>(1, fadeFrames); }

    // Full gain, nothing under way (a fresh stream).
    void Stop() {
        stage_ = Stage::kIdle;
        done_ = 0;
    }
    bool Idle() const { return stage_ == Stage::kIdle; }
    bool FadingOut() const { return stage_ == Stage::kOut; }
    bool FadingIn() const { return stage_ == Stage::kIn; }

    // Begins the fade-out (from full gain only).
    void Dip() {
        if (stage_ != Stage::kIdle) return;
        stage_ = Stage::kOut;
        done_ = 0;
    }
    // The fade-out has reached silence: the change may happen before the next frame.
    bool Silent() const { return stage_ == Stage::kOut && done_ == fadeFrames_; }
    // Begins the fade-in, after the change.
    void Rise() {
        stage_ = Stage::kIn;
        done_ = 0;
    }

    // Frames until the fade under way ends (0 when silent, or idle).
    int32_t FramesLeft() const { return Idle() ? 0 : fadeFrames_ - done_; }

    // Scales `frames` frames (at most FramesLeft()) of each channel by the gain, in place, and
    // moves on; the fade-in ends idle.
    void Apply(float* const* channels, size_t channelCount, int32_t frames) {
        const bool out = stage_ == Stage::kOut;
        for (int32_t j = 0; j < frames; ++j) {
            // Out: from just below full down to silence at its last frame; in: from silence at
            // its first frame up to just below full.
            const int32_t step = out ? fadeFrames_ - 1 - (done_ + j) : done_ + j;
            const double gain = Smooth(static_cast<double>(step) / fadeFrames_);
            for (size_t k = 0; k < channelCount; ++k) {
                channels[k][j] = static_cast<float>(gain * channels[k][j]);
            }
        }
        done_ += frames;
        if (stage_ == Stage::kIn && done_ == fadeFrames_) Stop();
    }

    // 0 at 0, 1 at 1, the first three derivatives 0 at both.
    static double Smooth(double t) {
        const double t2 = t * t;
        return t2 * t2 * (35.0 + t * (-84.0 + t * (70.0 - 20.0 * t)));
    }

  private:
    enum class Stage : uint8_t { kIdle, kOut, kIn };
    Stage stage_ = Stage::kIdle;
    int32_t fadeFrames_ = 1;
    int32_t done_ = 0;  // frames of the fade under way already applied
};

}  // namespace vibrato::daw
