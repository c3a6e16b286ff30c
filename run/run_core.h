#pragma once
// One run of the neuron, owned in one place and free of any toolkit: the neuron's parameters and
// state, the input current, the steps of the run, the channel its start, samples and stop are
// published on, the recorder that keeps the latest run and the player of a kept run. The window
// (through the session) and the headless simulator both drive their runs through it.
//
// A floating-point fault of a step is caught here, where the step raises it: nothing is carried,
// counted or published, and the caller is told the error's text.

#include "model/neuron.h"
#include "model/protocol.h"
#include "record/run_record.h"
#include "record/steps.h"
#include "trace/run_channel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace rsn {

// What one step of the run core did.
struct StepReport {
    bool stepped = false;             // taken, carried and published
    bool playedToEnd = false;         // a played run has had its last step
    std::optional<std::string> fault; // the step's error: nothing was carried or published
};

class RunCore {
public:
    // The regular-spiking neuron at rest, current 0, no run yet.
    RunCore();
    RunCore(const RunCore&) = delete;
    RunCore& operator=(const RunCore&) = delete;
    ~RunCore();

    const NeuronModel& Model() const { return model_; }
    // For placing a state by hand in tests and for the views' read-outs.
    NeuronModel& Model() { return model_; }
    RunChannel& Channel() { return channel_; }
    const RunRecorder& Recorder() const { return recorder_; }

    // Steps of the current run (or of the latest one, once stopped).
    uint64_t Steps() const { return steps_; }
    bool Running() const { return running_; }

    // The holding current: the current of the next step, before any protocol is added.
    float Current() const { return holding_; }
    // Sets the holding current. Tells the current listener when it differs to the bit.
    void SetCurrent(float current);

    // The protocol whose segments are added to the holding current, timed from the run's start:
    // at once (in the run that goes on, from its next step), or from the next Start. Tells the
    // recorder (when it takes effect) and the protocol listener.
    void SetProtocol(Protocol protocol, bool atOnce);
    void SetProtocolListener(std::function<void()> listener) {
        protocolListener_ = std::move(listener);
    }
    // The protocol of the run that goes on (or of the next run, while none does).
    const Protocol& ActiveProtocol() const { return protocol_; }
    // The protocol the next Start takes.
    const Protocol& NextProtocol() const { return pending_ ? *pending_ : protocol_; }
    // The neuron's parameters and form become those of `parameters` from the next step, running
    // or stopped; its state and the current stay. Tells the recorder and the neuron listener.
    void SetNeuron(const NeuronModel& parameters);
    void SetNeuronListener(std::function<void()> listener) {
        neuronListener_ = std::move(listener);
    }
    // The lesson page shown (its title and number from 1), which the runs kept from now carry,
    // the latest one too; ClearLessonPage when no lesson page is shown.
    void SetLessonPage(std::string title, uint32_t page) {
        recorder_.SetLessonPage(std::move(title), page);
    }
    void ClearLessonPage() { recorder_.ClearLessonPage(); }
    // The next step starts from (v, u), running or stopped.
    void PlaceState(float v, float u) { model_.PlaceState(v, u); }

    // Told of every change of the current, whoever made it (the user, a played run).
    void SetCurrentListener(std::function<void(float)> listener) {
        currentListener_ = std::move(listener);
    }

    // A run begins at step 0 from the state as it stands; an armed run starts playing. Published.
    void Start();
    // The run ends after the steps done. Published.
    void Stop();
    // One step: the played run's changes at this step, the checked step, the sample published.
    StepReport Step();

    // Puts the neuron (its parameters, its state), the protocol and the current at a kept run's
    // start; the next Start plays it: its changes of the current, of the neuron and of the
    // protocol and its placed states come at their steps, and it ends after its last step (the
    // caller stops it when told so). Called while no run goes on.
    void Arm(const RunRecord& run);
    bool Armed() const { return armed_.has_value(); }
    bool Playing() const { return playing_.has_value(); }

    // A kept run replayed headless, as fast as the step goes, each step handed to sink (see
    // RunSteps). Throws the model's error after the steps before a faulting one.
    template <typename Sink> static void Replay(const RunRecord& run, Sink& sink) {
        rsn::Replay(run, sink);
    }

private:
    void ApplyEventsOf(uint64_t step); // a played run's changes at this step
    static StepReport FaultReport();   // the pending fault's report; clears the flags

    NeuronModel model_;
    float holding_ = 0;
    Protocol protocol_;
    std::optional<Protocol> pending_;
    RunChannel channel_;
    RunRecorder recorder_;
    uint64_t steps_ = 0;
    bool running_ = false;
    std::optional<RunRecord> armed_;
    std::optional<RunRecord> playing_;
    std::optional<RunCursor> cursor_;
    std::function<void(float)> currentListener_;
    std::function<void()> neuronListener_;
    std::function<void()> protocolListener_;
};

} // namespace rsn
