#pragma once
// A run kept as what it needs to be replayed to the last bit: the state it started from, every
// change of the current and every state placed by the user, each with the step it takes effect
// at, and the number of steps. Its size grows with the number of changes, never with the steps.

#include "model/neuron.h"
#include "trace/run_channel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rsn {

// Something that takes effect before step `step` (steps count from 1 at Start).
struct RunEvent {
    enum class Kind : uint8_t { State, Current };
    Kind kind;
    uint64_t step;
    float a; // State: v (mV); Current: I (pA)
    float b; // State: u (pA); Current: unused, 0

    static RunEvent State(uint64_t step, float v, float u) { return {Kind::State, step, v, u}; }
    static RunEvent Current(uint64_t step, float I) { return {Kind::Current, step, I, 0}; }
    bool operator==(const RunEvent&) const = default;
};

struct RunRecord {
    // In order of step; the first two are the state and the current at step 1. At one step a
    // state comes before a current, and there is at most one of each.
    std::vector<RunEvent> events;
    uint64_t steps = 0; // the run's length

    // The start state: the state and current of step 1.
    float StartV() const;
    float StartU() const;
    float StartCurrent() const;
    bool operator==(const RunRecord&) const = default;
};

// Applies an event to the model: the current goes into I_, a state is placed.
void Apply(const RunEvent& event, NeuronModel& model);

// The model a record's first step starts from (events of step 1 applied).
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

// Follows the window's runs on its channel and keeps the latest one as a record. A change of
// the current shows as a sample's I differing from the previous one; a placed state as a
// sample's starting state differing from where the previous step ended.
class RunRecorder : public RunFollower {
public:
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
    bool started_ = false;
    bool running_ = false;
    // Where the next step is expected to start from, and with what current.
    float lastV_ = 0;
    float lastU_ = 0;
    float lastI_ = 0;
};

} // namespace rsn
