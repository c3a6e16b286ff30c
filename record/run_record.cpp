#include "run_record.h"

#include "model/compat.h"
#include "segment_text.h"

#include <algorithm>

namespace rsn {

namespace {

// Bit for bit: -0 and 0 step differently in the last place, and a NaN equals itself.
bool Same(float x, float y) {
    return BitCast<uint32_t>(x) == BitCast<uint32_t>(y);
}

} // namespace

bool SameNeuron(const NeuronModel& x, const NeuronModel& y) {
    for (const ParameterInfo& parameter : AllParameters()) {
        if (!Same(x.*parameter.field, y.*parameter.field)) {
            return false;
        }
    }
    return x.recovery == y.recovery && x.substeps == y.substeps && x.cell == y.cell;
}

bool SameProtocol(const Protocol& x, const Protocol& y) {
    // As their records: the fields each kind uses, every number to the bit (the shortest text
    // that reads back as the same float), those it does not use left out.
    auto same = [](const Segment& s, const Segment& t) {
        return s.kind == t.kind && SegmentRecord(s) == SegmentRecord(t);
    };
    return std::equal(x.segments.begin(), x.segments.end(), y.segments.begin(), y.segments.end(),
                      same);
}

float RunRecord::StartV() const {
    return events.at(0).a;
}

float RunRecord::StartU() const {
    return events.at(0).b;
}

float RunRecord::StartCurrent() const {
    return events.at(1).a;
}

bool RunRecord::HasProtocol() const {
    return !protocol.Empty() || !protocolChanges.empty();
}

bool RunRecord::PlainRs() const {
    return neuronChanges.empty() && neuron.cell == CellClass::RS && !Edited(neuron) &&
           !HasProtocol();
}

bool RunRecord::operator==(const RunRecord& other) const {
    return events == other.events && steps == other.steps && SameNeuron(neuron, other.neuron) &&
           std::equal(neuronChanges.begin(), neuronChanges.end(), other.neuronChanges.begin(),
                      other.neuronChanges.end(), SameNeuron) &&
           SameProtocol(protocol, other.protocol) &&
           std::equal(protocolChanges.begin(), protocolChanges.end(), other.protocolChanges.begin(),
                      other.protocolChanges.end(), SameProtocol) &&
           lesson == other.lesson;
}

void Apply(const RunEvent& event, const RunRecord& record, NeuronModel& model) {
    switch (event.kind) {
    case RunEvent::Kind::Current:
        model.I_ = event.a;
        break;
    case RunEvent::Kind::State:
        model.PlaceState(event.a, event.b);
        break;
    case RunEvent::Kind::Neuron:
        model.TakeParameters(record.neuronChanges.at(event.neuron));
        break;
    case RunEvent::Kind::Protocol:
        break;
    }
}

NeuronModel StartModel(const RunRecord& record) {
    return NeuronModel::StartingAt(record.neuron, record.StartCurrent(), record.StartV(),
                                   record.StartU());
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

RunPlayback::RunPlayback(const RunRecord& record)
    : record_(record), cursor_(record), holding_(record.StartCurrent()),
      protocol_(&record.protocol) {}

void RunPlayback::Before(uint64_t step, NeuronModel& model) {
    for (const RunEvent& event : cursor_.Take(step)) {
        if (event.kind == RunEvent::Kind::Protocol) {
            protocol_ = &record_.protocolChanges.at(event.protocol);
        } else if (event.kind == RunEvent::Kind::Current) {
            holding_ = event.a;
        }
        Apply(event, record_, model);
    }
    model.I_ = protocol_->Empty() ? holding_ : protocol_->CurrentAt(holding_, step);
}

void RunRecorder::SetNeuron(const NeuronModel& parameters) {
    neuron_ = PresetNeuron(parameters.cell);
    neuron_.TakeParameters(parameters);
    if (running_ && record_.steps == 0) {
        record_.neuron = neuron_; // before the first step: the run starts with it
    } else {
        // Kept out of the record until its step is taken, so that the record stays whole.
        neuronPending_ = running_;
    }
}

void RunRecorder::SetProtocol(const Protocol& protocol) {
    protocol_ = protocol;
    if (running_ && record_.steps == 0) {
        record_.protocol = protocol_; // before the first step: the run starts with it
        protocolOn_ = !protocol_.Empty();
    } else {
        protocolPending_ = running_;
    }
}

void RunRecorder::SetLessonPage(std::string title, uint32_t page) {
    lesson_ = LessonPage{page, std::move(title)};
    record_.lesson = lesson_;
}

void RunRecorder::ClearLessonPage() {
    lesson_.reset();
    record_.lesson.reset();
}

void RunRecorder::RunStarted(float I, float v, float u) {
    record_ = RunRecord{{RunEvent::State(1, v, u), RunEvent::Current(1, I)},
                        0,
                        neuron_,
                        {},
                        protocol_,
                        {},
                        lesson_};
    started_ = true;
    running_ = true;
    neuronPending_ = false;
    protocolPending_ = false;
    protocolOn_ = !protocol_.Empty();
    lastV_ = v;
    lastU_ = u;
    lastI_ = I;
}

void RunRecorder::Stepped(const RunSample& sample) {
    if (!running_) {
        return;
    }
    if (neuronPending_) {
        neuronPending_ = false;
        const NeuronModel& before =
            record_.neuronChanges.empty() ? record_.neuron : record_.neuronChanges.back();
        if (!SameNeuron(before, neuron_)) {
            Add(RunEvent::Neuron(sample.step, static_cast<uint32_t>(record_.neuronChanges.size())));
            record_.neuronChanges.push_back(neuron_);
        }
    }
    if (protocolPending_) {
        protocolPending_ = false;
        const Protocol& before =
            record_.protocolChanges.empty() ? record_.protocol : record_.protocolChanges.back();
        if (!SameProtocol(before, protocol_)) {
            Add(RunEvent::Protocol(sample.step,
                                   static_cast<uint32_t>(record_.protocolChanges.size())));
            record_.protocolChanges.push_back(protocol_);
            protocolOn_ = !protocol_.Empty();
        }
    }
    if (!Same(sample.fromV, lastV_) || !Same(sample.fromU, lastU_)) {
        Add(RunEvent::State(sample.step, sample.fromV, sample.fromU));
    }
    // Under a protocol the step's I is the protocol's: the holding current is what the run set.
    const float current = protocolOn_ ? sample.holding : sample.I;
    if (!Same(current, lastI_)) {
        Add(RunEvent::Current(sample.step, current));
    }
    lastV_ = sample.v;
    lastU_ = sample.u;
    lastI_ = current;
    record_.steps = sample.step;
}

void RunRecorder::RunStopped(uint64_t steps) {
    if (running_) {
        record_.steps = steps;
    }
    running_ = false;
}

void RunRecorder::Add(const RunEvent& event) {
    // Stepped() adds a step's neuron, then its protocol, its state, then its current, so the
    // order within a step holds.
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
