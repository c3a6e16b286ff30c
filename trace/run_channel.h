#pragma once
// How a run reaches whatever follows it (a view, a recorder): the window publishes the start of a
// run, one sample per step and the stop, and each follower subscribed at that moment hears them,
// in the order they subscribed. Nothing is published while no run is going.

#include <cstdint>
#include <vector>

namespace rsn {

// One step of a run, as the window simulated it.
struct RunSample {
    uint64_t step; // 1 for the first step after Start
    float I;       // pA, the current the step used
    float fromV;   // mV, the state the step started from
    float fromU;   // pA
    float v;       // mV, NextV: the state after the step (after the reset, if there was one)
    float u;       // pA, NextU
    bool reset;    // the potential reached the cut-off and was reset
    // pA, the holding current of the step: I without its protocol's segments (I itself when no
    // protocol is in force).
    float holding = I;
};

class RunFollower {
public:
    virtual ~RunFollower() = default;
    // A run begins; its first step will start from (v, u) with current I.
    virtual void RunStarted(float /*I*/, float /*v*/, float /*u*/) {}
    virtual void Stepped(const RunSample& /*sample*/) {}
    // The run ended after `steps` steps.
    virtual void RunStopped(uint64_t /*steps*/) {}
};

class RunChannel {
public:
    // A follower must unsubscribe before it is destroyed. Subscribing twice has no more effect.
    void Subscribe(RunFollower* follower);
    void Unsubscribe(RunFollower* follower);
    bool Subscribed(const RunFollower* follower) const;

    void PublishStart(float I, float v, float u) const;
    void PublishSample(const RunSample& sample) const {
        for (RunFollower* follower : followers_) {
            follower->Stepped(sample);
        }
    }
    void PublishStop(uint64_t steps) const;

private:
    std::vector<RunFollower*> followers_;
};

} // namespace rsn
