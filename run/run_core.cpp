#include "run_core.h"

#include "model/compat.h"
#include "model/errors.h"
#include "model/fpu.h"

namespace rsn {

RunCore::RunCore() {
    model_.Initialise();
    channel_.Subscribe(&recorder_);
}

RunCore::~RunCore() {
    channel_.Unsubscribe(&recorder_);
}

void RunCore::SetCurrent(float current) {
    const bool changed = BitCast<uint32_t>(current) != BitCast<uint32_t>(holding_);
    holding_ = current;
    model_.I_ = current;
    if (changed && currentListener_) {
        currentListener_(current);
    }
}

void RunCore::SetNeuron(const NeuronModel& parameters) {
    model_.TakeParameters(parameters);
    // Neither the neuron nor the protocol travels on the channel, so the recorder is told
    // directly.
    recorder_.SetNeuron(model_);
    if (neuronListener_) {
        neuronListener_();
    }
}

void RunCore::SetProtocol(Protocol protocol, bool atOnce) {
    if (atOnce || !running_) {
        protocol_ = std::move(protocol);
        pending_.reset();
        model_.I_ = holding_; // no protocol: the next step takes the holding current
        recorder_.SetProtocol(protocol_);
    } else {
        pending_ = std::move(protocol);
    }
    if (protocolListener_) {
        protocolListener_();
    }
}

void RunCore::Start() {
    if (pending_) {
        protocol_ = std::move(*pending_);
        pending_.reset();
    }
    steps_ = 0;
    running_ = true;
    playing_.reset();
    cursor_.reset();
    if (armed_) {
        playing_ = std::move(armed_);
        armed_.reset();
        // The cursor views the events inside playing_, so the record must be in its final place
        // first.
        cursor_.emplace(*playing_);
        // Taking step 1 here keeps the first Step from applying the start events a second time.
        cursor_->Take(1); // the start, in place already
    }
    recorder_.SetNeuron(model_); // neither the neuron nor the protocol is on the channel
    recorder_.SetProtocol(protocol_);
    channel_.PublishStart(model_.I_, model_.LastV, model_.LastU);
}

void RunCore::Stop() {
    running_ = false;
    model_.I_ = holding_; // the last step's protocol current is not the next one's
    cursor_.reset();
    playing_.reset();
    channel_.PublishStop(steps_);
}

// No object with a destructor is alive across the calls of a step's usual path: under
// Emscripten's exceptions every call made where one is (or inside a try block) goes through
// JavaScript, which took more time than the step. The report is made at the end, and the fault's
// text is caught apart.
StepReport RunCore::Step() {
    if (cursor_) {
        ApplyEventsOf(steps_ + 1);
    }
    if (!protocol_.Empty()) {
        model_.I_ = protocol_.CurrentAt(holding_, steps_ + 1);
    }
    StepOutcome outcome{};
    if (!model_.StepUnlessFault(outcome)) {
        return FaultReport();
    }
    ++steps_;
    channel_.PublishSample({steps_, model_.I_, outcome.fromV, outcome.fromU, model_.NextV,
                            model_.NextU, outcome.reset, holding_});
    StepReport report;
    report.stepped = true;
    report.playedToEnd = playing_ && steps_ >= playing_->steps;
    return report;
}

void RunCore::ApplyEventsOf(uint64_t step) {
    for (const RunEvent& event : cursor_->Take(step)) {
        switch (event.kind) {
        case RunEvent::Kind::Neuron:
            SetNeuron(playing_->neuronChanges.at(event.neuron));
            break;
        case RunEvent::Kind::Protocol:
            SetProtocol(playing_->protocolChanges.at(event.protocol), true);
            break;
        case RunEvent::Kind::State:
            model_.PlaceState(event.a, event.b);
            break;
        case RunEvent::Kind::Current:
            SetCurrent(event.a);
            break;
        }
    }
}

StepReport RunCore::FaultReport() {
    StepReport report;
    try {
        RaiseOnFpuFault();
    } catch (const Exception& error) {
        report.fault = error.Message();
    }
    SetUpFpu(); // the pending flags are the fault's; the next step starts clean
    return report;
}

void RunCore::Arm(const RunRecord& run) {
    armed_ = run;
    if (!SameNeuron(model_, run.neuron)) {
        SetNeuron(run.neuron);
    }
    // Both are compared because a protocol still waiting would otherwise replace the run's own at
    // Start; setting it at once clears the waiting one.
    if (!SameProtocol(NextProtocol(), run.protocol) || !SameProtocol(protocol_, run.protocol)) {
        SetProtocol(run.protocol, true); // a run brings its protocol, as it brings its neuron
    }
    model_.PlaceState(run.StartV(), run.StartU());
    SetCurrent(run.StartCurrent());
}

} // namespace rsn
