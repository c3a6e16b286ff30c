#pragma once
// Runs of many steps without a window, checked for floating-point faults once per batch, and the
// CSV text of a run (step,I,v,u): the simulator's output and the window's Export Data are both
// written here, so their text is the same to the byte.

#include "model/compat.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/protocol.h"
#include "run_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rsn {

// Steps between two checks of the (sticky) fault flags.
inline constexpr uint64_t kFaultCheckBatch = 4096;
// Steps taken by one call of the model's StepRun before the sink is handed them: a buffer that
// stays in the first-level cache.
inline constexpr uint64_t kStepRunLength = 512;
static_assert(kFaultCheckBatch % kStepRunLength == 0);

// A sink that needs only the steps that reset the neuron: Reset(n) for each, in place of
// Step(n, current, result) for every step.
template <typename Sink>
concept ResetsOnlySink = requires(Sink& sink, uint64_t step) {
    sink.Reset(step);
};

// Runs `steps` steps numbered from firstStep, handing each to sink.Step(n, current, result) (or
// each resetting one to sink.Reset(n)). The flags are checked once per batch; a faulting batch is
// dropped from the sink (Drop) and replayed step by step, checking each, so the sink sees exactly
// the steps before the fault, then the fault's error is thrown. Commit() marks what the sink may
// keep.
template <typename Sink>
void RunSteps(NeuronModel& model, uint64_t firstStep, uint64_t steps, Sink& sink) {
    ClearFpuFlags();
    [[maybe_unused]] std::array<StepResult, kStepRunLength> results;
    [[maybe_unused]] std::array<uint64_t, 64> resetSteps;
    for (uint64_t done = 0; done < steps;) {
        const uint64_t count = std::min(kFaultCheckBatch, steps - done);
        const float startV = model.LastV;
        const float startU = model.LastU;
        if constexpr (ResetsOnlySink<Sink>) {
            // Nothing is stored per step, as in the plainest loop of the step.
            for (uint64_t taken = 0; taken < count;) {
                const NeuronModel::NotedResets run =
                    model.StepNotingResets(count - taken, resetSteps);
                for (size_t i = 0; i < run.resets; ++i) {
                    sink.Reset(firstStep + done + taken + resetSteps[i] - 1);
                }
                taken += run.taken;
            }
        } else {
            for (uint64_t taken = 0; taken < count;) {
                const std::span<StepResult> run(results.data(),
                                                std::min(kStepRunLength, count - taken));
                model.StepRun(run);
                const uint64_t first = firstStep + done + taken;
                for (size_t i = 0; i < run.size(); ++i) {
                    sink.Step(first + i, model.I_, run[i]);
                }
                taken += run.size();
            }
        }
        if (FpuFaultPending()) {
            sink.Drop();
            model.PlaceState(startV, startU);
            for (uint64_t i = 0; i < count; ++i) {
                const bool reset = model.CheckedStep().reset;
                if constexpr (ResetsOnlySink<Sink>) {
                    if (reset) {
                        sink.Reset(firstStep + done + i);
                    }
                } else {
                    sink.Step(firstStep + done + i, model.I_,
                              StepResult{model.NextV, model.NextU, reset});
                }
                sink.Commit();
            }
        }
        sink.Commit();
        done += count;
    }
}

// Steps from firstStep up to (not including) `until` under a protocol: each run of steps whose
// current protocol.CurrentAt(holding, step) keeps its bits goes to RunSteps with that current,
// so the steps are those of the run core, which sets that current before each step.
template <typename Sink>
void RunProtocolSteps(NeuronModel& model, const Protocol& protocol, float holding,
                      uint64_t firstStep, uint64_t until, Sink& sink) {
    auto same = [](float x, float y) { return BitCast<uint32_t>(x) == BitCast<uint32_t>(y); };
    float current = protocol.CurrentAt(holding, firstStep);
    for (uint64_t step = firstStep; step < until;) {
        uint64_t end = step + 1;
        float next = current;
        while (end < until && same(next = protocol.CurrentAt(holding, end), current)) {
            ++end;
        }
        model.I_ = current;
        RunSteps(model, step, end - step, sink);
        step = end;
        current = next;
    }
    model.I_ = holding;
}

// Replays a record through the model's carried step: each event applied before its step, and
// under a protocol each step's current the protocol's on top of the holding current, as the run
// core takes it.
template <typename Sink> void Replay(const RunRecord& record, Sink& sink) {
    NeuronModel model = StartModel(record);
    float holding = record.StartCurrent();
    const Protocol* protocol = &record.protocol;
    const std::vector<RunEvent>& events = record.events;
    size_t next = 0;
    for (uint64_t step = 1; step <= record.steps;) {
        for (; next < events.size() && events[next].step <= step; ++next) {
            const RunEvent& event = events[next];
            if (event.kind == RunEvent::Kind::Protocol) {
                protocol = &record.protocolChanges.at(event.protocol);
            } else if (event.kind == RunEvent::Kind::Current) {
                holding = event.a;
            }
            Apply(event, record, model);
        }
        const uint64_t until =
            next < events.size() ? std::min(events[next].step, record.steps + 1) : record.steps + 1;
        if (protocol->Empty()) {
            RunSteps(model, step, until - step, sink);
        } else {
            RunProtocolSteps(model, *protocol, holding, step, until, sink);
        }
        step = until;
    }
}

// Where CSV text goes, a piece at a time.
using TextSink = std::function<void(std::string_view)>;

// The CSV header and one "step,I,v,u" line per step (v and u after the step), each number the
// shortest text that reads back as the same float.
class CsvSink {
public:
    explicit CsvSink(TextSink out);
    void Step(uint64_t n, float current, const StepResult& step);
    void Commit();
    void Drop() { pending_.clear(); }

private:
    TextSink out_;
    std::string pending_;
    float current_ = 0;
    std::string currentText_;
};

// The CSV of `steps` steps from the model as it stands.
void WriteTrajectoryCsv(NeuronModel model, uint64_t steps, const TextSink& out);
// The CSV of a recorded run.
void WriteReplayCsv(const RunRecord& record, const TextSink& out);

} // namespace rsn
