// SPDX-License-Identifier: ISC
// A control's glide towards its target: two one-pole lowpasses in a row (critically damped), so
// that a step of the target moves the value with no jump in the value or in its slope. A jump in
// the slope of the delay or of the mix is what a listener hears as a click, and what the fourth
// difference of the output shows; a plain one-pole or a linear ramp has one where it starts.
#pragma once

#include <cmath>

namespace vibrato::daw {

class Glide {
  public:
    // `timeConstantFrames`: each pole's time constant; the value is within 1 % of a step after
    // about 6.6 of them. `settleTolerance`: how close both stages must be to the target before the
    // value lands on it exactly (so that a control at rest gives the exact target).
    void Configure(double timeConstantFrames, double settleTolerance) {
        coefficient_ = 1.0 - std::exp(-1.0 / timeConstantFrames);
        tolerance_ = settleTolerance;
    }
    void SetTarget(double target) { target_ = target; }
    // Jumps to the target, as a fresh stream does.
    void Land() { first_ = second_ = target_; }
    bool Settled() const { return first_ == target_ && second_ == target_; }
    double Target() const { return target_; }
    double Value() const { return second_; }

    // The value for the next frame.
    double Next() {
        first_ += coefficient_ * (target_ - first_);
        second_ += coefficient_ * (first_ - second_);
        return second_;
    }
    // Lands on the target once both stages are within the tolerance of it.
    void LandWhenClose() {
        if (std::fabs(first_ - target_) <= tolerance_ && std::fabs(second_ - target_) <= tolerance_)
            Land();
    }

  private:
    double coefficient_ = 1.0;
    double tolerance_ = 0.0;
    double target_ = 0.0;
    double first_ = 0.0;
    double second_ = 0.0;
};

}  // namespace vibrato::daw
