/*
 * Turns a run's steps into figures and judges a lesson's tasks on them. RunMeasures keeps the
 * latest step's values and the step number of every reset; Figure derives a number from these on
 * demand, and Evaluate compares it with the task and words it for display. MeasureRun fills the
 * same RunMeasures from a kept run through MeasureSink. Start must come before the first Step,
 * because it wipes all that was gathered.
 */
#include "measures.h"

#include "model/cell.h"
#include "record/float_text.h"
#include "record/steps.h"

#include <algorithm>

namespace rsn::lesson {

namespace {

std::string Shown(double value, const char* unit) {
    std::string text = GeneralText(value, 6);
    if (*unit != '\0') {
        text += ' ';
        text += unit;
    }
    return text;
}

const char* UnitOf(Measure measure) {
    switch (measure) {
    case Measure::Current:
    case Measure::U:
        return "pA";
    case Measure::FirstSpike:
    case Measure::FirstInterval:
    case Measure::LastInterval:
    case Measure::Steps:
        return "ms";
    case Measure::Rate:
        return "Hz";
    case Measure::V:
        return "mV";
    default:
        return "";
    }
}

// The sink of a replay: every step measured, a faulting batch dropped as the replay asks.
struct MeasureSink {
    RunMeasures& measures;
    // Runs parallel to currents: entry i of both belongs to the same step, so they are filled and
    // cleared together.
    std::vector<std::pair<uint64_t, StepResult>> pending;
    std::vector<float> currents;
    void Step(uint64_t step, float current, const StepResult& result) {
        pending.emplace_back(step, result);
        currents.push_back(current);
    }
    void Drop() {
        pending.clear();
        currents.clear();
    }
    // Only here do steps reach the measures, so a batch dropped earlier leaves no spikes or values
    // behind.
    void Commit() {
        for (size_t i = 0; i < pending.size(); ++i) {
            const auto& [step, result] = pending[i];
            measures.Step(step, currents[i], result.v, result.u, result.reset);
        }
        Drop();
    }
};

} // namespace

void RunMeasures::Start(CellClass cell) {
    *this = RunMeasures{};
    cell_ = cell;
}

void RunMeasures::Step(uint64_t step, float current, float v, float u, bool reset) {
    // Stores the step's number rather than counting calls, so steps must arrive in ascending
    // order; the unsigned interval subtractions rely on it too.
    steps_ = step;
    current_ = current;
    v_ = v;
    u_ = u;
    if (reset) {
        spikes_.push_back(step);
    }
}

std::optional<double> RunMeasures::Figure(const Task& task) const {
    const size_t count = spikes_.size();
    switch (task.measure) {
    case Measure::Current:
        return steps_ == 0 ? std::nullopt : std::optional<double>(current_);
    case Measure::Spikes:
        return double(count);
    case Measure::FirstSpike:
        return count == 0 ? std::nullopt : std::optional<double>(double(spikes_[0]));
    case Measure::FirstInterval:
        return count < 2 ? std::nullopt : std::optional<double>(double(spikes_[1] - spikes_[0]));
    case Measure::LastInterval:
        // With exactly two spikes this equals the first interval.
        return count < 2 ? std::nullopt
                         : std::optional<double>(double(spikes_[count - 1] - spikes_[count - 2]));
    case Measure::Rate:
        // A step is 1 ms, so 5 spikes in 200 steps give 25 Hz; the guard avoids dividing by zero.
        return steps_ == 0 ? std::nullopt
                           : std::optional<double>(1000.0 * double(count) / double(steps_));
    case Measure::MostWithin: {
        size_t most = 0;
        size_t first = 0;
        for (size_t last = 0; last < count; ++last) {
            // Slides the window's start forward until it spans fewer than window steps. With a
            // window of 50, spikes at 10, 30 and 60 give 2, since 60 - 10 is already 50.
            while (spikes_[last] - spikes_[first] >= task.window) {
                ++first;
            }
            most = std::max(most, last - first + 1);
        }
        return double(most);
    }
    case Measure::V:
        return steps_ == 0 ? std::nullopt : std::optional<double>(v_);
    case Measure::U:
        return steps_ == 0 ? std::nullopt : std::optional<double>(u_);
    case Measure::Steps:
        return double(steps_);
    case Measure::Cell:
        return std::nullopt;
    }
    return std::nullopt;
}

Verdict Evaluate(const Task& task, const RunMeasures& measures) {
    Verdict verdict;
    // A cell class has no numeric figure, so it is settled before Figure is asked.
    if (task.measure == Measure::Cell) {
        verdict.figure = std::string(PresetOf(measures.Cell()).key);
        verdict.met = measures.Cell() == task.cell;
        return verdict;
    }
    const std::optional<double> figure = measures.Figure(task);
    // A missing figure fails every comparison, AtMost and Below included.
    if (!figure) {
        verdict.figure = "none";
        return verdict;
    }
    verdict.figure = Shown(*figure, UnitOf(task.measure));
    // Compares the figure itself, not its shown text.
    switch (task.comparison) {
    case Comparison::AtLeast:
        verdict.met = *figure >= task.value;
        break;
    case Comparison::AtMost:
        verdict.met = *figure <= task.value;
        break;
    case Comparison::Above:
        verdict.met = *figure > task.value;
        break;
    case Comparison::Below:
        verdict.met = *figure < task.value;
        break;
    case Comparison::Within:
        verdict.met = *figure >= task.value && *figure <= task.high;
        break;
    case Comparison::Is:
        break;
    }
    return verdict;
}

RunMeasures MeasureRun(const RunRecord& run) {
    RunMeasures measures;
    measures.Start(StartModel(run).cell);
    MeasureSink sink{measures, {}, {}};
    Replay(run, sink);
    return measures;
}

} // namespace rsn::lesson
