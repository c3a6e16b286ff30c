/*
 * Turns run descriptions into the simulator's text output: trajectory lines, a summary of resets,
 * and tables over the slider positions. A run is built from the options or passed in, then
 * replayed through RunCore into a sink that either writes CSV text or collects reset steps. The
 * summary is built whole before it is written, while the tables go out row by row, so a fault part
 * way leaves the earlier rows in place. Rates and intervals count one step as one millisecond.
 */
#include "simulate.h"

#include "dynamics/fi_sweep.h"
#include "model/cell.h"
#include "model/slider_scale.h"
#include "record/float_text.h"
#include "record/steps.h"
#include "run/run_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rsn::cli {

namespace {

// Collects reset steps in the caller's summary in two stages: Reset appends at once, Commit
// accepts what has been appended so far, and Drop cuts the list back to the last Commit. With 5
// steps committed and 2 more appended, Drop leaves 5. It holds a reference, so the summary must
// outlive it.
class ResetSink {
public:
    explicit ResetSink(RunSummary& summary) : summary_(summary) {}
    void Reset(uint64_t n) { summary_.resetSteps.push_back(n); }
    void Commit() { committed_ = summary_.resetSteps.size(); }
    void Drop() { summary_.resetSteps.resize(committed_); }

private:
    RunSummary& summary_;
    size_t committed_ = 0;
};

// Picks the sweep overload in FiSweepOf and decides whether the summary needs a neuron line.
bool PlainRs(const NeuronModel& neuron) {
    return neuron.cell == CellClass::RS && !Edited(neuron);
}

std::string NumberText(double value) {
    if (std::isnan(value)) {
        return "n/a";
    }
    return GeneralText(value, 6);
}

} // namespace

// The start state comes first and the current second, both at step 1. WriteSummary skips two
// leading events when it counts later changes, so this pair must stay in front.
RunRecord OptionsRun(const Options& options) {
    RunRecord run{
        {RunEvent::State(1, options.v0, options.u0), RunEvent::Current(1, options.current)},
        options.steps};
    run.neuron = options.neuron;
    return run;
}

std::vector<dynamics::FiPoint> FiSweepOf(const NeuronModel& neuron, uint64_t steps) {
    // The scale comes from the class preset, so edited parameters leave the swept currents as they
    // are.
    const SliderScale scale = PresetOf(neuron.cell).current;
    if (PlainRs(neuron)) {
        return dynamics::Sweep(scale, steps);
    }
    return dynamics::Sweep(neuron, scale, steps);
}

// The gaps between successive resets add up to last minus first, so only the ends matter: resets
// at 100, 150 and 220 give 120 / 2 = 60. The steps must ascend, as the subtraction is unsigned.
double RunSummary::MeanIntervalMs() const {
    if (resetSteps.size() < 2) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return double(resetSteps.back() - resetSteps.front()) / double(resetSteps.size() - 1);
}

// For example, 5 resets in 2000 steps give 2.5 Hz; a run of no steps gives 0 rather than a
// division by zero.
double RunSummary::RateHz() const {
    return steps == 0 ? 0.0 : double(resetSteps.size()) * 1000.0 / double(steps);
}

void WriteTrajectory(const RunRecord& run, std::FILE* out) {
    CsvSink sink([out](std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); });
    RunCore::Replay(run, sink);
}

RunSummary Summarise(const RunRecord& run) {
    RunSummary summary;
    summary.steps = run.steps;
    ResetSink sink(summary);
    RunCore::Replay(run, sink);
    return summary;
}

void WriteSummary(const RunRecord& run, const RunSummary& summary, std::FILE* out) {
    std::string text = "steps: " + std::to_string(summary.steps) + "\n";
    if (!PlainRs(run.neuron) || !run.neuronChanges.empty()) {
        // The neuron it starts with.
        text += "neuron: " + std::string(PresetOf(run.neuron.cell).key) +
                (Edited(run.neuron) ? " (edited)" : "") + "\n";
    }
    text += "current_pA: " + FloatText(run.StartCurrent()) + "\n";
    if (run.HasProtocol()) {
        // The protocol it starts with, on top of the current above.
        text += "protocol_segments: " + std::to_string(run.protocol.segments.size()) + "\n";
    }
    // Starts past the two opening events, so it may be called only on a run that has at least two;
    // the size check below sees to that.
    auto count = [&run](RunEvent::Kind kind) {
        return std::count_if(run.events.begin() + 2, run.events.end(),
                             [kind](const RunEvent& e) { return e.kind == kind; });
    };
    if (run.events.size() > 2) {
        // A replayed run that changes: the current above is the first one.
        text += "current_changes: " + std::to_string(count(RunEvent::Kind::Current)) + "\n";
        text += "placed_states: " + std::to_string(count(RunEvent::Kind::State)) + "\n";
        if (!run.neuronChanges.empty()) {
            text += "neuron_changes: " + std::to_string(run.neuronChanges.size()) + "\n";
        }
        if (!run.protocolChanges.empty()) {
            text += "protocol_changes: " + std::to_string(run.protocolChanges.size()) + "\n";
        }
    }
    text += "resets: " + std::to_string(summary.resetSteps.size()) + "\n";
    // Room for every step at once: a long run notes hundreds of thousands.
    const uint64_t lastStep = summary.resetSteps.empty() ? 0 : summary.resetSteps.back();
    // The last step is the largest, so its digits plus a space bound each entry: a last step of
    // 1000 reserves 5 bytes per reset. The 128 leaves room for the label and the closing lines.
    text.reserve(text.size() + summary.resetSteps.size() * (std::to_string(lastStep).size() + 1) +
                 128);
    text += "reset_steps:";
    for (const uint64_t step : summary.resetSteps) {
        text += ' ';
        AppendInteger(text, step);
    }
    text += "\nmean_interval_ms: " + NumberText(summary.MeanIntervalMs()) + "\n";
    text += "rate_hz: " + NumberText(summary.RateHz()) + "\n";
    std::fputs(text.c_str(), out);
}

void WriteEveryPosition(const Options& options, std::FILE* out) {
    const SliderScale scale = PresetOf(options.neuron.cell).current;
    std::fputs("position,step,I,v,u\n", out);
    std::string lead;
    bool header = true;
    std::string text;
    // Each run's lines, led by its position; the CSV header of each run (its first piece) is
    // left out, as the one above covers them all.
    const TextSink ledLines = [&](std::string_view piece) {
        // The first piece is dropped whole, so it must hold the header and no data; the flag is
        // set again before each run.
        if (std::exchange(header, false)) {
            return;
        }
        text.clear();
        for (size_t at = 0; at < piece.size();) {
            // Without a newline, find gives npos, the largest size_t, and min falls back to the
            // piece's last character. At position 5, "1,2\n3,4\n" becomes "5,1,2\n5,3,4\n". A
            // piece must start at a line start, or the position would land inside a line.
            const size_t end = std::min(piece.find('\n', at), piece.size() - 1);
            text += lead;
            text.append(piece.substr(at, end + 1 - at));
            at = end + 1;
        }
        std::fwrite(text.data(), 1, text.size(), out);
    };
    for (int32_t position = scale.digitalFrom; position <= scale.digitalTo; ++position) {
        lead = std::to_string(position) + ',';
        header = true;
        WriteTrajectoryCsv(NeuronModel::StartingAt(options.neuron, scale.ValueAt(position),
                                                   options.v0, options.u0),
                           options.steps, ledLines);
    }
}

void WriteFiSweep(const Options& options, std::FILE* out) {
    const std::vector<dynamics::FiPoint> points = FiSweepOf(options.neuron, options.steps);
    std::fputs("position,I,resets,first_reset,rate_hz\n", out);
    for (const dynamics::FiPoint& point : points) {
        if (point.faulted) {
            // Replayed step by step, checking each, to report the fault where it happens.
            Options fromRest;
            fromRest.neuron = options.neuron;
            fromRest.v0 = options.neuron.vr;
            fromRest.current = point.current;
            fromRest.steps = options.steps;
            // Called for the exception it raises, not for its result; the row of the faulted point
            // is then not written. u0 keeps its default of 0, which makes the start the same rest
            // state as the sweep's.
            Summarise(OptionsRun(fromRest));
        }
        std::string line = std::to_string(point.position) + ',' + FloatText(point.current) + ',' +
                           std::to_string(point.resets) + ',';
        // Without a reset the column stays empty, but its comma is already there, so the row keeps
        // five fields.
        if (point.resets > 0) {
            AppendInteger(line, point.firstReset);
        }
        const double rate =
            options.steps == 0 ? 0.0 : double(point.resets) * 1000.0 / double(options.steps);
        line += ',' + NumberText(rate) + '\n';
        std::fputs(line.c_str(), out);
    }
}

} // namespace rsn::cli
