#pragma once
// The measures of a lesson's tasks, taken on a run as it goes (in the window) or on a kept run
// replayed (the simulator's check), and each task's verdict.

#include "lesson/lesson.h"
#include "record/run_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rsn::lesson {

// What a run has done so far.
class RunMeasures {
public:
    void Start(CellClass cell);
    void Step(uint64_t step, float current, float v, float u, bool reset);

    const std::vector<uint64_t>& Spikes() const { return spikes_; }
    uint64_t Steps() const { return steps_; }
    // The measure's figure; nothing where the run has none (an interval without two spikes).
    std::optional<double> Figure(const Task& task) const;
    CellClass Cell() const { return cell_; }

private:
    std::vector<uint64_t> spikes_;
    uint64_t steps_ = 0;
    float current_ = 0;
    float v_ = 0;
    float u_ = 0;
    CellClass cell_ = CellClass::RS;
};

struct Verdict {
    bool met = false;
    std::string figure; // the measured figure as shown ("3", "51.4 pA", "none")
};

Verdict Evaluate(const Task& task, const RunMeasures& measures);

// A kept run replayed exactly and measured. Throws the model's error where a step faults.
RunMeasures MeasureRun(const RunRecord& run);

} // namespace rsn::lesson
