#pragma once
// Command-line options of the headless simulator.

#include "model/cell.h"
#include "model/neuron.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rsn::cli {

enum class Output {
    Trajectory,
    Summary,
    FiSweep,
    EveryPosition,
    Png,
    Help,
    Version,
    Brian2,
    Check
};
enum class View { Trace, Phase, Fi, Bifurcation }; // what --png draws

struct Options {
    Output output = Output::Trajectory;
    float current = 0; // pA, from --current or --position
    uint64_t steps = 1000;
    float v0 = -60; // mV, the neuron's resting potential vr unless --v0 gives it
    float u0 = 0;
    std::string png;         // --png: where the chart picture goes
    bool fixedX = false;     // --fixed-x: the picture's run under a fixed X axis
    std::string replay;      // --replay: a run file whose run replaces current, steps and start
    View view = View::Trace; // --view
    // --cell and --param: the preset and its parameters as given (the regular-spiking neuron by
    // default); its state and current are unused.
    NeuronModel neuron = PresetNeuron(CellClass::RS);
    int spanMs = 0;       // --span: the chart's span in ms; 0 for the standard window
    std::string brian2;   // --export-brian2: where the Brian 2 script of the run goes
    std::string protocol; // --protocol: a protocol file whose segments the run adds to its current
    std::string checkLesson; // --check LESSON RUN: the lesson file and the run judged against it
    std::string checkRun;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error; // one line, set when options is empty
};

// Parses argv[1..]. Never throws; every bad input gives an error text.
ParseResult ParseOptions(const std::vector<std::string>& args);

// Reads text as the nearest 32-bit float; empty when it is not a finite number in float range.
std::optional<float> ParseFloat(const std::string& text);

std::string HelpText();

} // namespace rsn::cli
