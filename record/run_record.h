#pragma once
// A run kept as what it needs to be replayed to the last bit: the neuron, the protocol and the
// state it started from, every change of the current, of the neuron's parameters, of the protocol
// and every state placed by the user, each with the step it takes effect at, and the number of
// steps. Its size grows with the number of changes, never with the steps.
//
// The current recorded is the holding current: a step's current is the protocol's
// CurrentAt(holding, step), or the holding current itself while no protocol is in force.

#include "model/cell.h"
#include "model/neuron.h"
#include "model/protocol.h"
#include "trace/run_channel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rsn {

// Something that takes effect before step `step` (steps count from 1 at Start).
// Within one step the kinds come in this order.
struct RunEvent {
    enum class Kind : uint8_t { Neuron, Protocol, State, Current };
    Kind kind;
    uint64_t step;
    float a;               // State: v (mV); Current: the holding current I (pA); otherwise 0
    float b;               // State: u (pA); otherwise unused, 0
    uint32_t neuron = 0;   // Neuron: its index in RunRecord::neuronChanges; otherwise 0
    uint32_t protocol = 0; // Protocol: its index in RunRecord::protocolChanges; otherwise 0

    static RunEvent State(uint64_t step, float v, float u) { return {Kind::State, step, v, u, 0}; }
    static RunEvent Current(uint64_t step, float I) { return {Kind::Current, step, I, 0, 0}; }
    static RunEvent Neuron(uint64_t step, uint32_t index) {
        return {Kind::Neuron, step, 0, 0, index};
    }
    static RunEvent Protocol(uint64_t step, uint32_t index) {
        return {Kind::Protocol, step, 0, 0, 0, index};
    }
    bool operator==(const RunEvent&) const = default;
};

// The same parameters and form (every parameter to the bit, the recovery, the steps per sample
// and the preset's class); the state and the current are not compared.
bool SameNeuron(const NeuronModel& x, const NeuronModel& y);
// The same segments in the same order, every field a segment's kind uses to the bit.
bool SameProtocol(const Protocol& x, const Protocol& y);

// The lesson page shown while a run was kept: the page's number (from 1) and the lesson's title.
struct LessonPage {
    uint32_t page = 0;
    std::string title;
    bool operator==(const LessonPage&) const = default;
};

struct RunRecord {
    // In order of step; the first two are the state and the current at step 1. At one step a
    // neuron comes before a protocol, a protocol before a state, a state before a current, and
    // there is at most one of each. Neither a neuron nor a protocol event falls on step 1: the
    // start's are `neuron` and `protocol`.
    std::vector<RunEvent> events;
    uint64_t steps = 0; // the run's length
    // The parameters and form the run starts with (state and current unused).
    NeuronModel neuron = PresetNeuron(CellClass::RS);
    // The parameters of each neuron event, in order of the events.
    std::vector<NeuronModel> neuronChanges{};
    // The protocol in force from step 1 (none: empty).
    Protocol protocol{};
    // The protocol of each protocol event, in order of the events (an empty one ends the
    // protocol).
    std::vector<Protocol> protocolChanges{};
    // The lesson page the run belongs to; none for a run outside a lesson.
    std::optional<LessonPage> lesson{};

    // The start state: the state and current of step 1.
    float StartV() const;
    float StartU() const;
    float StartCurrent() const;
    // A protocol at the start or a change of the protocol during the run.
    bool HasProtocol() const;
    // The unchanged regular-spiking neuron throughout and no protocol: a run as version 1 of the
    // file keeps it.
    bool PlainRs() const;
    bool operator==(const RunRecord& other) const;
};

// Applies an event of `record` to the model: the current goes into I_, a state is placed, a
// neuron's parameters and form are taken (its state and current stay); a protocol leaves the
// model as it is (whoever steps it adds the protocol).
void Apply(const RunEvent& event, const RunRecord& record, NeuronModel& model);

// The model a record's first step starts from: its neuron with the events of step 1 applied.
NeuronModel StartModel(const RunRecord& record);

// Walks a record's events in step order: Take(s) hands out those of step s, for s increasing.
class RunCursor {
public:
    explicit RunCursor(const RunRecord& record) : events_(record.events) {}
    std::span<const RunEvent> Take(uint64_t step);

private:
    std::span<const RunEvent> events_;
    size_t next_ = 0;
};

// Takes a record's steps in order as the run core takes them: before each step its events are
// applied to the model and the model's current set to the step's (the protocol's on top of the
// holding current, or the holding current alone).
class RunPlayback {
public:
    explicit RunPlayback(const RunRecord& record);
    // For step = 1, 2, ... in turn.
    void Before(uint64_t step, NeuronModel& model);
    float Holding() const { return holding_; }
    const Protocol& ActiveProtocol() const { return *protocol_; }

private:
    const RunRecord& record_;
    RunCursor cursor_;
    float holding_;
    const Protocol* protocol_;
};

// Follows the window's runs on its channel and keeps the latest one as a record. A change of
// the current shows as a sample's I differing from the previous one (its holding current while
// a protocol is in force); a placed state as a sample's starting state differing from where the
// previous step ended. The neuron and the protocol are not on the channel: whoever owns them
// tells the recorder (SetNeuron, SetProtocol) at a run's start and whenever they change.
class RunRecorder : public RunFollower {
public:
    // The neuron's parameters from the next step on: a run that starts later starts with them;
    // in a run going on they change at its next step (before its first: they are its start's).
    void SetNeuron(const NeuronModel& parameters);
    // The protocol from the next step on, as SetNeuron for the neuron.
    void SetProtocol(const Protocol& protocol);
    // The lesson page shown from now on: the latest run carries it, and so does every later run
    // (ClearLessonPage: none). It belongs to the whole run, not to a step.
    void SetLessonPage(std::string title, uint32_t page);
    void ClearLessonPage();

    void RunStarted(float I, float v, float u) override;
    void Stepped(const RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    // The latest run so far (its steps are those done until now while it goes on).
    const RunRecord& Record() const { return record_; }
    bool HasRun() const { return started_; }
    bool Running() const { return running_; }

private:
    void Add(const RunEvent& event);

    RunRecord record_;
    NeuronModel neuron_ = PresetNeuron(CellClass::RS); // the neuron of the next step
    bool neuronPending_ = false;       // neuron_ changed during the run, before the next sample
    Protocol protocol_;                // the protocol of the next step
    bool protocolPending_ = false;     // protocol_ changed during the run, before the next sample
    bool protocolOn_ = false;          // the run's protocol in force is not empty
    std::optional<LessonPage> lesson_; // the lesson page shown
    bool started_ = false;
    bool running_ = false;
    // Where the next step is expected to start from, and with what current.
    float lastV_ = 0;
    float lastU_ = 0;
    float lastI_ = 0;
};

} // namespace rsn
