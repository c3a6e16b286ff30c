#pragma once
// What a learner reads off a run: spikes since Start, the latest inter-spike interval and its
// rate, the mean rate since Start, and whether the neuron is firing or resting.

#include <cstdint>

namespace rsn::dynamics {

class SpikeStats {
public:
    explicit SpikeStats(double stepMs = 1) : stepMs_(stepMs) {}

    void Start();          // a new run: everything back to zero
    void Step(bool reset); // one step of the run; reset: the step ended in a spike

    uint64_t Steps() const { return steps_; }
    uint64_t Spikes() const { return spikes_; }
    // The interval between the latest two spikes (ms); NaN with fewer than two.
    double LastIntervalMs() const;
    double LastRateHz() const; // 1000 / LastIntervalMs(); NaN with fewer than two spikes
    double MeanRateHz() const; // spikes per second of the run; 0 before its first step
    // Firing while the latest spike is recent: within twice the latest interval, and within a
    // second of simulated time when there is no interval yet.
    bool Firing() const;

private:
    double stepMs_;
    uint64_t steps_ = 0;
    uint64_t spikes_ = 0;
    uint64_t lastSpikeStep_ = 0;
    uint64_t lastInterval_ = 0; // steps; 0 with fewer than two spikes
};

} // namespace rsn::dynamics
