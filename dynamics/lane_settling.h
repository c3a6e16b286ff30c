#pragma once
// Which lanes of a sweep have settled at rest. With a constant current, a sample that leaves a
// neuron's (v, u) as they were, to the bit, and does not reset it, repeats itself for ever: the
// lane will never change or reset again, so a sweep may stop once every lane has settled and
// still give the results of every step to the bit.

#include "model/step_lanes.h"

#include <cstdint>

namespace rsn::dynamics {

class LaneSettling {
public:
    // From the lanes' state before the first step; lanes from `count` on are padding and count
    // as settled.
    LaneSettling(const StepLanes& lanes, int count) {
        for (int lane = 0; lane < kStepLanes; ++lane) {
            settled_[lane] = lane >= count;
            remaining_ += lane < count ? 1 : 0;
        }
        Keep(lanes);
    }

    // After a step: notes the lanes that settled in it, calling onSettled(lane) for each, and
    // tells whether every lane has settled.
    template <typename OnSettled> bool Update(const StepLanes& lanes, OnSettled onSettled) {
        for (int lane = 0; lane < kStepLanes; ++lane) {
            if (!settled_[lane] && !lanes.reset[lane] && Bits(lanes.v[lane]) == v_[lane] &&
                Bits(lanes.u[lane]) == u_[lane]) {
                settled_[lane] = true;
                --remaining_;
                onSettled(lane);
            }
        }
        Keep(lanes);
        return remaining_ == 0;
    }

private:
    static uint32_t Bits(float x) { return __builtin_bit_cast(uint32_t, x); }
    void Keep(const StepLanes& lanes) {
        for (int lane = 0; lane < kStepLanes; ++lane) {
            v_[lane] = Bits(lanes.v[lane]);
            u_[lane] = Bits(lanes.u[lane]);
        }
    }

    uint32_t v_[kStepLanes] = {};
    uint32_t u_[kStepLanes] = {};
    bool settled_[kStepLanes] = {};
    int remaining_ = 0;
};

} // namespace rsn::dynamics
