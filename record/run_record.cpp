#include "run_record.h"

#include <bit>

namespace rsn {

namespace {

// Bit for bit: -0 and 0 step differently in the last place, and a NaN equals itself.
bool Same(float x, float y) {
    return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
}

} // namespace

float RunRecord::StartV() const {
    return events.at(0).a;
}

float RunRecord::StartU() const {
    return events.at(0).b;
}

float RunRecord::StartCurrent() const {
    return events.at(1).a;
}

void Apply(const RunEvent& event, NeuronModel& model) {
    if (event.kind == RunEvent::Kind::Current) {
        model.I_ = event.a;
    } else {
        model.PlaceState(event.a, event.b);
    }
}

NeuronModel StartModel(const RunRecord& record) {
    return NeuronModel::StartingAt(record.StartCurrent(), record.StartV(), record.StartU());
}

std::span<const RunEvent> RunCursor::Take(uint64_t step) {
    while (next_ < events_.size() && events_[next_].step < step) {
        ++next_; // steps skipped by the caller
    }
    const size_t first = next_;
    while (next_ < events_.size() && events_[next_].step == step) {
        ++next_;
    }
    return events_.subspan(first, next_ - first);
}

void RunRecorder::RunStarted(float I, float v, float u) {
    record_ = RunRecord{{RunEvent::State(1, v, u), RunEvent::Current(1, I)}, 0};
    started_ = true;
    running_ = true;
    lastV_ = v;
    lastU_ = u;
    lastI_ = I;
}

void RunRecorder::Stepped(const RunSample& sample) {
    if (!running_) {
        return;
    }
    if (!Same(sample.fromV, lastV_) || !Same(sample.fromU, lastU_)) {
        Add(RunEvent::State(sample.step, sample.fromV, sample.fromU));
    }
    if (!Same(sample.I, lastI_)) {
        Add(RunEvent::Current(sample.step, sample.I));
    }
    lastV_ = sample.v;
    lastU_ = sample.u;
    lastI_ = sample.I;
    record_.steps = sample.step;
}

void RunRecorder::RunStopped(uint64_t steps) {
    if (running_) {
        record_.steps = steps;
    }
    running_ = false;
}

void RunRecorder::Add(const RunEvent& event) {
    // Stepped() adds a step's state before its current, so the order within a step holds.
    // A second event of a kind at one step (only at step 1, where the start put one) replaces it.
    for (auto it = record_.events.rbegin(); it != record_.events.rend() && it->step == event.step;
         ++it) {
        if (it->kind == event.kind) {
            *it = event;
            return;
        }
    }
    record_.events.push_back(event);
}

} // namespace rsn
