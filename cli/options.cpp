#include "options.h"

#include "model/cell.h"
#include "model/slider_scale.h"
#include "record/float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace rsn::cli {

namespace {

constexpr uint64_t kMaxSteps = 1'000'000'000'000ULL;
constexpr int32_t kMostSpanMs = 5000; // the most samples the chart keeps

template <typename Int> std::optional<Int> ParseInteger(const std::string& text, Int lo, Int hi) {
    Int value{};
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last || value < lo || value > hi) {
        return std::nullopt;
    }
    return value;
}

// The preset of --cell with the values of --param, or why it cannot be: every name known, each
// given once, a parameter the preset's form has, and the whole a neuron that can work.
struct NeuronReading {
    std::optional<NeuronModel> neuron;
    std::string error;
};
NeuronReading ReadNeuron(CellClass cell, const std::vector<std::string>& settings) {
    NeuronModel neuron = PresetNeuron(cell);
    std::vector<const ParameterInfo*> given;
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos) {
            return {std::nullopt, "--param: '" + setting + "' is not NAME=VALUE"};
        }
        const std::string name = setting.substr(0, equals);
        const std::string text = setting.substr(equals + 1);
        const ParameterInfo* parameter = ParameterByName(name);
        if (parameter == nullptr) {
            return {std::nullopt, "--param: no parameter named '" + name + "' (see --help)"};
        }
        if (std::find(given.begin(), given.end(), parameter) != given.end()) {
            return {std::nullopt, "--param: give " + name + " once"};
        }
        given.push_back(parameter);
        // The cut-off's and the reset's slopes and the cap on u may be given to any neuron.
        const bool anyForm = parameter->field == &NeuronModel::vpeakU ||
                             parameter->field == &NeuronModel::cU ||
                             parameter->field == &NeuronModel::uMax;
        if (!anyForm && !Uses(neuron, *parameter)) {
            return {std::nullopt,
                    "--param: " + std::string(PresetOf(cell).key) + " neurons have no " + name};
        }
        // No cap on u: the one value that is not finite.
        const bool noCap = parameter->field == &NeuronModel::uMax && text == "inf";
        const auto value =
            noCap ? std::optional<float>(std::numeric_limits<float>::infinity()) : ParseFloat(text);
        if (!value) {
            return {std::nullopt,
                    "--param " + name + ": '" + text + "' is not a number within float range"};
        }
        neuron.*parameter->field = *value;
    }
    neuron.substeps = SubstepsFor(neuron.tau);
    if (const auto refusal = Refusal(neuron)) {
        return {std::nullopt, "--param: the neuron cannot work: " + *refusal};
    }
    return {neuron, {}};
}

// Options that ask for nothing but the given output.
Options Only(Output output) {
    Options options;
    options.output = output;
    return options;
}

} // namespace

std::optional<float> ParseFloat(const std::string& text) {
    return ReadFloat(text).value;
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    Options options;
    // --check stands alone: the lesson file and the run file, nothing else.
    if (std::find(args.begin(), args.end(), "--check") != args.end()) {
        if (args.size() != 3 || args[0] != "--check" || args[1].empty() || args[2].empty()) {
            return ParseResult{std::nullopt,
                               "--check takes a lesson file and a run file, and no other option"};
        }
        options.output = Output::Check;
        options.checkLesson = args[1];
        options.checkRun = args[2];
        return ParseResult{options, {}};
    }
    bool haveCurrent = false;
    bool haveView = false;
    bool haveV0 = false;
    std::optional<int32_t> position; // --position, on the scale of the neuron's preset
    std::optional<CellClass> cell;
    std::vector<std::string> parameterSettings; // --param NAME=VALUE, in the order given
    std::string modeOption;                     // the option that chose the output, when one did
    std::string runOption; // an option that describes the run, which --replay takes from its file
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto setMode = [&](Output mode) {
            if (!modeOption.empty() && options.output != mode) {
                return false;
            }
            modeOption = arg;
            options.output = mode;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            return ParseResult{Only(Output::Help), {}};
        }
        if (arg == "--version") {
            return ParseResult{Only(Output::Version), {}};
        }
        if (arg == "--summary" || arg == "--fi" || arg == "--every-position") {
            const std::string earlier = modeOption;
            const Output mode = arg == "--summary" ? Output::Summary
                                : arg == "--fi"    ? Output::FiSweep
                                                   : Output::EveryPosition;
            if (!setMode(mode)) {
                return fail(earlier + " and " + arg + " cannot be combined");
            }
            continue;
        }
        if (arg == "--fixed-x") {
            options.fixedX = true;
            continue;
        }
        const bool takesValue = arg == "--current" || arg == "--position" || arg == "--steps" ||
                                arg == "--v0" || arg == "--u0" || arg == "--png" ||
                                arg == "--replay" || arg == "--view" || arg == "--cell" ||
                                arg == "--param" || arg == "--span" || arg == "--export-brian2" ||
                                arg == "--protocol";
        if (!takesValue) {
            return fail("unknown option '" + arg + "' (see --help)");
        }
        if (i + 1 >= args.size()) {
            return fail(arg + " needs a value");
        }
        const std::string& value = args[++i];
        if (arg != "--png" && arg != "--replay" && arg != "--view" && arg != "--span" &&
            arg != "--export-brian2") {
            runOption = arg;
        }
        if (arg == "--span") {
            const auto span = ParseInteger<int32_t>(value, 1, kMostSpanMs);
            if (!span) {
                return fail("--span: '" + value + "' is not a whole number of ms from 1 to " +
                            std::to_string(kMostSpanMs));
            }
            options.spanMs = *span;
        } else if (arg == "--cell" || arg == "--param") {
            if (arg == "--param") {
                parameterSettings.push_back(value);
            } else if (cell) {
                return fail("give --cell once");
            } else if (cell = CellByKey(value); !cell) {
                std::string keys;
                for (const CellPreset& preset : CellPresets()) {
                    keys += (keys.empty() ? "" : ", ") + std::string(preset.key);
                }
                return fail("--cell: '" + value + "' is not one of " + keys);
            }
        } else if (arg == "--view") {
            const std::vector<std::string> names{"trace", "phase", "fi", "bifurcation"};
            const auto found = std::find(names.begin(), names.end(), value);
            if (found == names.end()) {
                return fail("--view: '" + value + "' is not trace, phase, fi or bifurcation");
            }
            options.view = View(found - names.begin());
            haveView = true;
        } else if (arg == "--protocol") {
            if (!options.protocol.empty() || value.empty()) {
                return fail("give --protocol once, with a file name");
            }
            options.protocol = value;
        } else if (arg == "--replay") {
            if (!options.replay.empty() || value.empty()) {
                return fail("give --replay once, with a file name");
            }
            options.replay = value;
        } else if (arg == "--export-brian2") {
            const std::string earlier = modeOption;
            if (!options.brian2.empty() || value.empty() || !setMode(Output::Brian2)) {
                return fail("give --export-brian2 once, with a file name" +
                            (earlier.empty() ? std::string() : ", and not with " + earlier));
            }
            options.brian2 = value;
        } else if (arg == "--png") {
            const std::string earlier = modeOption;
            if (!options.png.empty()) {
                return fail("give --png once");
            }
            if (!setMode(Output::Png)) {
                return fail(earlier + " and --png cannot be combined");
            }
            if (value.empty()) {
                return fail("--png needs a file name");
            }
            options.png = value;
        } else if (arg == "--current" || arg == "--position") {
            if (haveCurrent) {
                return fail("give the current once, with --current or --position");
            }
            haveCurrent = true;
            if (arg == "--current") {
                const auto current = ParseFloat(value);
                if (!current) {
                    return fail("--current: '" + value + "' is not a number within float range");
                }
                options.current = *current;
            } else {
                position = ParseInteger<int32_t>(value, 0, 1000);
                if (!position) {
                    return fail("--position: '" + value + "' is not a whole number from 0 to 1000");
                }
            }
        } else if (arg == "--steps") {
            const auto steps = ParseInteger<uint64_t>(value, 0, kMaxSteps);
            if (!steps) {
                return fail("--steps: '" + value + "' is not a whole number from 0 to " +
                            std::to_string(kMaxSteps));
            }
            options.steps = *steps;
        } else {
            const auto number = ParseFloat(value);
            if (!number) {
                return fail(arg + ": '" + value + "' is not a number within float range");
            }
            (arg == "--v0" ? options.v0 : options.u0) = *number;
            haveV0 = haveV0 || arg == "--v0";
        }
    }
    const NeuronReading neuron = ReadNeuron(cell.value_or(CellClass::RS), parameterSettings);
    if (!neuron.neuron) {
        return fail(neuron.error);
    }
    options.neuron = *neuron.neuron;
    if (position) {
        options.current = PresetOf(options.neuron.cell).current.ValueAt(*position);
    }
    if (!haveV0) {
        options.v0 = options.neuron.vr; // at rest
    }
    if (!options.replay.empty() && (!runOption.empty() || options.output == Output::FiSweep ||
                                    options.output == Output::EveryPosition)) {
        return fail("--replay takes the run from its file; " +
                    (runOption.empty() ? modeOption : runOption) + " does not apply");
    }
    if (!options.protocol.empty() &&
        (options.output == Output::FiSweep || options.output == Output::EveryPosition)) {
        return fail("--protocol applies to one run (its CSV, --summary, --png or "
                    "--export-brian2), not to " +
                    modeOption);
    }
    if (haveCurrent && options.output == Output::EveryPosition) {
        return fail("--every-position runs every slider position: give no current");
    }
    if (options.fixedX && options.output != Output::Png) {
        return fail("--fixed-x applies to the picture of --png only");
    }
    if (options.spanMs != 0 && (options.output != Output::Png || options.view != View::Trace)) {
        return fail("--span applies to the chart picture of --png only");
    }
    if (haveView && options.output != Output::Png) {
        return fail("--view applies to the picture of --png only");
    }
    return ParseResult{options, {}};
}

std::string HelpText() {
    std::string text =
        "Usage: rsneuron-sim [options]\n"
        "Simulates one neuron of Izhikevich's simple model (forward Euler, 1 ms samples) without\n"
        "a window: the regular-spiking one unless --cell and --param say otherwise.\n"
        "\n"
        "  --current PA     input current in pA (read as the nearest 32-bit float); default 0\n"
        "  --position P     input current of the window's slider at position P (0..1000), on\n"
        "                   the range of the neuron's class\n"
        "  --steps N        number of 1 ms steps; default 1000\n"
        "  --v0 V, --u0 U   starting potential (mV) and recovery value (pA); default the\n"
        "                   neuron's resting potential vr (-60 for rs) and 0\n"
        "  --cell CLASS     the neuron's class, with its published parameters: rs (the\n"
        "                   default), ib, ch, lts, fs, tc or rtn\n"
        "  --param NAME=X   sets one parameter of the class's neuron (repeatable; names below;\n"
        "                   u_max=inf for no cap)\n"
        "  --summary        print the resets, their steps, the mean interval and the rate\n"
        "  --fi             f-I sweep over all 1001 slider positions from rest\n"
        "  --every-position the step,I,v,u CSV for each slider position 0..1000 in turn,\n"
        "                   each line led by the position (position,step,I,v,u)\n"
        "  --png FILE       run the steps as the window's live chart does and save the chart\n"
        "                   after the last step as a 545 x 278 PNG picture\n"
        "  --fixed-x        with --png: a fixed X axis under which the traces slide left\n"
        "  --span MS        with --png: the chart shows the last MS ms (up to 5000), each\n"
        "                   pixel column from the least to the greatest value in it\n"
        "  --view V         with --png: trace (the chart; the default), phase (the phase\n"
        "                   plane with the run's trail), fi (the f-I curve) or bifurcation\n"
        "                   (the bifurcation diagram over the slider's range), 720 x 520\n"
        "  --protocol FILE  add the stimulus protocol of a protocol file (rsneuron-protocol,1\n"
        "                   and one segment a line) to the current of --current, timed from\n"
        "                   the run's start (see docs/simulator.md)\n"
        "  --replay FILE    replay the run of a run file (its neuron, protocol, start, currents\n"
        "                   and steps): its CSV, or with --summary or --png its summary or\n"
        "                   picture\n"
        "  --export-brian2 FILE\n"
        "                   write the run (or that of --replay) as a Brian 2 script that\n"
        "                   reproduces it; python3 FILE runs it (see docs/brian2.md)\n"
        "  --check LESSON RUN\n"
        "                   replay a run file kept on a lesson page and print for each task of\n"
        "                   that page 'met: TASK (FIGURE)' or 'not met: TASK (FIGURE)'; exit\n"
        "                   code 0 when all are met, 3 when one is not (see docs/lessons.md)\n"
        "  --version        print the version\n"
        "  --help           print this text\n"
        "\n"
        "Parameters of --param (which a class's form uses: see docs/simulator.md):\n";
    for (const ParameterInfo& parameter : AllParameters()) {
        std::string name = "  " + std::string(parameter.name);
        if (!parameter.unit.empty()) {
            name += " (" + std::string(parameter.unit) + ")";
        }
        name.resize(std::max<size_t>(name.size() + 1, 19), ' ');
        text += name + std::string(parameter.help) + "\n";
    }
    text += "\n"
            "Default output is CSV: step,I,v,u with one line per step (v and u after the step),\n"
            "each number the shortest text that reads back as the same 32-bit float.\n"
            "Exit codes: 0 success, 1 floating-point fault in the model, 2 bad option or value,\n"
            "3 a task of --check not met.\n";
    return text;
}

} // namespace rsn::cli
