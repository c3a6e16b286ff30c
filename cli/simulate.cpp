#include "simulate.h"

#include "dynamics/fi_sweep.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "model/slider_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rsn::cli {

namespace {

// Steps between two checks of the (sticky) fault flags.
constexpr uint64_t kBatch = 4096;

NeuronModel StartingModel(const Options& options, float current) {
    return NeuronModel::StartingAt(current, options.v0, options.u0);
}

// Runs `steps` steps, handing each to sink.Step(n, model, spiked). The flags are checked once
// per batch; a faulting batch is dropped from the sink and replayed step by step, checking
// each, so the sink sees exactly the steps before the fault, then the fault's error is thrown.
template <typename Sink> void Run(NeuronModel& model, uint64_t steps, Sink& sink) {
    ClearFpuFlags();
    for (uint64_t done = 0; done < steps;) {
        const uint64_t count = std::min(kBatch, steps - done);
        const float startV = model.LastV;
        const float startU = model.LastU;
        bool checked = false;
        for (;;) {
            for (uint64_t i = 1; i <= count; ++i) {
                const StepOutcome outcome = checked ? model.CheckedStep() : model.Step();
                sink.Step(done + i, model, outcome.reset);
                if (checked) {
                    sink.Commit();
                }
            }
            if (checked || !FpuFaultPending()) {
                break;
            }
            sink.Drop();
            model.PlaceState(startV, startU);
            checked = true;
        }
        sink.Commit();
        done += count;
    }
}

void AppendFloat(std::string& out, float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendInteger(std::string& out, uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

class CsvSink {
public:
    CsvSink(std::FILE* out, float current) : out_(out), current_(FloatText(current)) {}
    void Step(uint64_t n, const NeuronModel& model, bool /*spiked*/) {
        AppendInteger(pending_, n);
        pending_ += ',';
        pending_ += current_;
        pending_ += ',';
        AppendFloat(pending_, model.NextV);
        pending_ += ',';
        AppendFloat(pending_, model.NextU);
        pending_ += '\n';
    }
    void Commit() {
        std::fwrite(pending_.data(), 1, pending_.size(), out_);
        pending_.clear();
    }
    void Drop() { pending_.clear(); }

private:
    std::FILE* out_;
    std::string current_;
    std::string pending_;
};

class ResetSink {
public:
    explicit ResetSink(RunSummary& summary) : summary_(summary) {}
    void Step(uint64_t n, const NeuronModel& /*model*/, bool spiked) {
        if (spiked) {
            summary_.resetSteps.push_back(n);
        }
    }
    void Commit() { committed_ = summary_.resetSteps.size(); }
    void Drop() { summary_.resetSteps.resize(committed_); }

private:
    RunSummary& summary_;
    size_t committed_ = 0;
};

std::string NumberText(double value) {
    if (std::isnan(value)) {
        return "n/a";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

RunSummary SummariseFrom(NeuronModel model, uint64_t steps) {
    RunSummary summary;
    summary.steps = steps;
    ResetSink sink(summary);
    Run(model, steps, sink);
    return summary;
}

} // namespace

std::string FloatText(float value) {
    std::string text;
    AppendFloat(text, value);
    return text;
}

double RunSummary::MeanIntervalMs() const {
    if (resetSteps.size() < 2) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return double(resetSteps.back() - resetSteps.front()) / double(resetSteps.size() - 1);
}

double RunSummary::RateHz() const {
    return steps == 0 ? 0.0 : double(resetSteps.size()) * 1000.0 / double(steps);
}

void WriteTrajectory(const Options& options, std::FILE* out) {
    NeuronModel model = StartingModel(options, options.current);
    std::fputs("step,I,v,u\n", out);
    CsvSink sink(out, options.current);
    Run(model, options.steps, sink);
}

RunSummary Summarise(const Options& options) {
    return SummariseFrom(StartingModel(options, options.current), options.steps);
}

void WriteSummary(const Options& options, const RunSummary& summary, std::FILE* out) {
    std::string text = "steps: " + std::to_string(summary.steps) + "\n";
    text += "current_pA: " + FloatText(options.current) + "\n";
    text += "resets: " + std::to_string(summary.resetSteps.size()) + "\n";
    text += "reset_steps:";
    for (const uint64_t step : summary.resetSteps) {
        text += ' ';
        AppendInteger(text, step);
    }
    text += "\nmean_interval_ms: " + NumberText(summary.MeanIntervalMs()) + "\n";
    text += "rate_hz: " + NumberText(summary.RateHz()) + "\n";
    std::fputs(text.c_str(), out);
}

void WriteFiSweep(const Options& options, std::FILE* out) {
    const SliderScale scale = CurrentSliderScale();
    const std::vector<dynamics::FiPoint> points = dynamics::Sweep(scale, options.steps);
    std::fputs("position,I,resets,first_reset,rate_hz\n", out);
    for (const dynamics::FiPoint& point : points) {
        if (point.faulted) {
            // Replayed step by step, checking each, to report the fault where it happens.
            SummariseFrom(StartingModel(Options{}, point.current), options.steps);
        }
        std::string line = std::to_string(point.position) + ',' + FloatText(point.current) + ',' +
                           std::to_string(point.resets) + ',';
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
