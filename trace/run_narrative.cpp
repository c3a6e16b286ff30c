/*
 * Reduces a run to its latest values and the step numbers of its last two resets, and derives
 * firing, rate and sentence from them on demand.
 */
#include "run_narrative.h"

#include "model/slider_scale.h"

namespace rsn {

namespace {
constexpr uint64_t kFirstSpikeWindow = 1000; // steps of 1 ms
} // namespace

void RunNarrative::RunStarted(float I, float v, float /*u*/) {
    current_ = I;
    potential_ = v;
    running_ = true;
    step_ = 0;
    // Step numbers begin again with each run, so an interval must not span two runs.
    lastReset_.reset();
    previousReset_.reset();
}

void RunNarrative::Stepped(const RunSample& sample) {
    current_ = sample.I;
    potential_ = sample.v;
    step_ = sample.step;
    if (sample.reset) {
        previousReset_ = lastReset_;
        lastReset_ = sample.step;
    }
}

void RunNarrative::RunStopped(uint64_t /*steps*/) {
    running_ = false;
}

bool RunNarrative::Firing() const {
    if (!lastReset_) {
        return false;
    }
    const uint64_t since = step_ - *lastReset_;
    // Resets at steps 200 and 300 give a limit of 200: firing through step 500, resting from 501.
    const uint64_t limit = previousReset_ ? 2 * (*lastReset_ - *previousReset_) : kFirstSpikeWindow;
    return since <= limit;
}

std::optional<double> RunNarrative::RateHz() const {
    if (!Firing() || !previousReset_) {
        return std::nullopt;
    }
    return 1000.0 / static_cast<double>(*lastReset_ - *previousReset_);
}

std::string RunNarrative::Describe() const {
    std::string text = "Input current " + FormatFixed(current_, 1) + " pA, membrane potential " +
                       FormatFixed(potential_, 1) + " mV, ";
    // Tested first, because the resets outlive the stop and Firing() can still be true.
    if (!running_) {
        text += "not running";
    } else if (!Firing()) {
        text += "resting";
    } else if (const std::optional<double> rate = RateHz()) {
        text += "firing at " + FormatFixed(static_cast<float>(*rate), 1) + " Hz";
    } else {
        text += "firing";
    }
    return text + '.';
}

} // namespace rsn
