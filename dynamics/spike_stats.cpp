/*
 * Counts steps and spikes, and at a reset takes the latest interval as the difference of two step
 * numbers; rates and the firing test are worked out from those counts on request.
 */
#include "spike_stats.h"

#include <algorithm>
#include <limits>

namespace rsn::dynamics {

void SpikeStats::Start() {
    steps_ = 0;
    spikes_ = 0;
    lastSpikeStep_ = 0;
    lastInterval_ = 0;
}

void SpikeStats::Step(bool reset) {
    ++steps_;
    if (!reset) {
        return;
    }
    if (spikes_ > 0) {
        lastInterval_ = steps_ - lastSpikeStep_;
    }
    ++spikes_;
    lastSpikeStep_ = steps_;
}

double SpikeStats::LastIntervalMs() const {
    return lastInterval_ == 0 ? std::numeric_limits<double>::quiet_NaN()
                              : double(lastInterval_) * stepMs_;
}

double SpikeStats::LastRateHz() const {
    return 1000 / LastIntervalMs();
}

double SpikeStats::MeanRateHz() const {
    return steps_ == 0 ? 0 : double(spikes_) * 1000 / (double(steps_) * stepMs_);
}

bool SpikeStats::Firing() const {
    if (spikes_ == 0) {
        return false;
    }
    // After spikes at steps 10 and 30 the window is 40 steps, so Firing holds through step 70.
    const double window = lastInterval_ == 0 ? 1000 / stepMs_ : 2.0 * double(lastInterval_);
    return double(steps_ - lastSpikeStep_) <= std::max(window, 1.0);
}

} // namespace rsn::dynamics
