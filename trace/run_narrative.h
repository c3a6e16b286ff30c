#pragma once
// What the neuron is doing, in one sentence for a screen reader: the input current, the latest
// membrane potential, and whether the run rests or fires (with the rate). It follows the runs on
// the window's channel; between runs it says so.

#include "trace/run_channel.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rsn {

class RunNarrative : public RunFollower {
public:
    // The state shown between runs: the slider's current and the neuron's potential.
    void SetCurrent(float I) { current_ = I; }
    void SetPotential(float v) { potential_ = v; }

    void RunStarted(float I, float v, float u) override;
    void Stepped(const RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    bool Running() const { return running_; }
    // A reset came recently: within twice the latest interval between resets, or within 1000
    // steps (1 s) of the run's first reset.
    bool Firing() const;
    // 1000 / (the latest interval in steps of 1 ms), once two resets are known while firing.
    std::optional<double> RateHz() const;

    // "Input current 63.0 pA, membrane potential -52.3 mV, firing at 5.3 Hz." The state is
    // "resting", "firing", "firing at … Hz", or "not running" between runs.
    std::string Describe() const;

private:
    float current_ = 0;
    float potential_ = 0;
    bool running_ = false;
    uint64_t step_ = 0;
    std::optional<uint64_t> lastReset_;
    std::optional<uint64_t> previousReset_;
};

} // namespace rsn
