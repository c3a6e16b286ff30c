#include "options.h"

#include "model/cell.h"
#include "model/slider_scale.h"
#include "record/float_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace rsn::cli {

namespace {

constexpr uint64_t kMaxSteps = 1'000'000'000'000ULL;
constexpr int32_t kMostSpanMs = 5000; // the most samples the chart keeps

// The whole text has to be the number: from_chars stops at the first character it cannot use, so
// 1e3 ends at the e and is refused, as is a leading blank or plus sign. A minus sign is refused
// too when Int is unsigned. Both lo and hi are allowed values.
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
        // Only the first = splits the setting; a second one stays in text, which then fails as a
        // number.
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
        // ParseFloat refuses every infinity, so the word inf is caught here, for the cap alone. It
        // is matched exactly: +inf or INF is refused.
        const auto value =
            noCap ? std::optional<float>(std::numeric_limits<float>::infinity()) : ParseFloat(text);
        if (!value) {
            return {std::nullopt,
                    "--param " + name + ": '" + text + "' is not a number within float range"};
        }
        neuron.*parameter->field = *value;
    }
    // A setting may have changed tau, so the substeps are derived once all settings are in.
    // Refusal waits until here too: two values may only work together, and judging after each one
    // would make the order of the --param options matter.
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

namespace {

// Reads the options one by one: one method per option, found in a table by the option's name.
// A method returns the error text of a value it refuses, or nothing.
class OptionsParser {
public:
    ParseResult Parse(const std::vector<std::string>& args);

private:
    using Error = std::optional<std::string>;
    struct OptionInfo {
        std::string_view name;
        bool takesValue;
        bool describesRun; // the run's own, which --replay takes from its file instead
        Error (OptionsParser::*read)(const std::string& arg, const std::string& value);
    };
    static const std::array<OptionInfo, 20> kOptions;

    bool SetMode(Output mode, const std::string& arg);
    ParseResult Finish();

    Error Help(const std::string& arg, const std::string& value);
    Error Version(const std::string& arg, const std::string& value);
    Error Summary(const std::string& arg, const std::string& value);
    Error FiSweep(const std::string& arg, const std::string& value);
    Error EveryPosition(const std::string& arg, const std::string& value);
    Error OnlyMode(Output mode, const std::string& arg);
    Error FixedX(const std::string& arg, const std::string& value);
    Error Span(const std::string& arg, const std::string& value);
    Error Cell(const std::string& arg, const std::string& value);
    Error Param(const std::string& arg, const std::string& value);
    Error ViewOption(const std::string& arg, const std::string& value);
    Error ProtocolOption(const std::string& arg, const std::string& value);
    Error Replay(const std::string& arg, const std::string& value);
    Error ExportBrian2(const std::string& arg, const std::string& value);
    Error Png(const std::string& arg, const std::string& value);
    Error Current(const std::string& arg, const std::string& value);
    Error Position(const std::string& arg, const std::string& value);
    Error Steps(const std::string& arg, const std::string& value);
    Error StartState(const std::string& arg, const std::string& value);

    Options options_;
    std::optional<Output> only_; // --help or --version: nothing else is read
    bool haveCurrent_ = false;
    bool haveView_ = false;
    bool haveV0_ = false;
    std::optional<int32_t> position_; // --position, on the scale of the neuron's preset
    std::optional<CellClass> cell_;
    std::vector<std::string> parameterSettings_; // --param NAME=VALUE, in the order given
    std::string modeOption_;                     // the option that chose the output, when one did
    std::string runOption_; // an option that describes the run, which --replay takes from its file
};

const std::array<OptionsParser::OptionInfo, 20> OptionsParser::kOptions{{
    {"--help", false, false, &OptionsParser::Help},
    {"-h", false, false, &OptionsParser::Help},
    {"--version", false, false, &OptionsParser::Version},
    {"--summary", false, false, &OptionsParser::Summary},
    {"--fi", false, false, &OptionsParser::FiSweep},
    {"--every-position", false, false, &OptionsParser::EveryPosition},
    {"--fixed-x", false, false, &OptionsParser::FixedX},
    {"--current", true, true, &OptionsParser::Current},
    {"--position", true, true, &OptionsParser::Position},
    {"--steps", true, true, &OptionsParser::Steps},
    {"--v0", true, true, &OptionsParser::StartState},
    {"--u0", true, true, &OptionsParser::StartState},
    {"--png", true, false, &OptionsParser::Png},
    {"--replay", true, false, &OptionsParser::Replay},
    {"--view", true, false, &OptionsParser::ViewOption},
    {"--cell", true, true, &OptionsParser::Cell},
    {"--param", true, true, &OptionsParser::Param},
    {"--span", true, false, &OptionsParser::Span},
    {"--export-brian2", true, false, &OptionsParser::ExportBrian2},
    {"--protocol", true, true, &OptionsParser::ProtocolOption},
}};

ParseResult OptionsParser::Parse(const std::vector<std::string>& args) {
    // --check stands alone: the lesson file and the run file, nothing else.
    if (std::find(args.begin(), args.end(), "--check") != args.end()) {
        if (args.size() != 3 || args[0] != "--check" || args[1].empty() || args[2].empty()) {
            return ParseResult{std::nullopt,
                               "--check takes a lesson file and a run file, and no other option"};
        }
        options_.output = Output::Check;
        options_.checkLesson = args[1];
        options_.checkRun = args[2];
        return ParseResult{options_, {}};
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto option = std::find_if(kOptions.begin(), kOptions.end(),
                                         [&arg](const OptionInfo& o) { return o.name == arg; });
        if (option == kOptions.end()) {
            return ParseResult{std::nullopt, "unknown option '" + arg + "' (see --help)"};
        }
        static const std::string kNoValue;
        if (option->takesValue && i + 1 >= args.size()) {
            return ParseResult{std::nullopt, arg + " needs a value"};
        }
        const std::string& value = option->takesValue ? args[++i] : kNoValue;
        if (option->describesRun) {
            runOption_ = arg;
        }
        if (Error error = (this->*option->read)(arg, value)) {
            return ParseResult{std::nullopt, std::move(*error)};
        }
        if (only_) {
            return ParseResult{Only(*only_), {}};
        }
    }
    return Finish();
}

bool OptionsParser::SetMode(Output mode, const std::string& arg) {
    if (!modeOption_.empty() && options_.output != mode) {
        return false;
    }
    modeOption_ = arg;
    options_.output = mode;
    return true;
}

OptionsParser::Error OptionsParser::Help(const std::string& /*arg*/, const std::string& /*value*/) {
    only_ = Output::Help;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Version(const std::string& /*arg*/,
                                            const std::string& /*value*/) {
    only_ = Output::Version;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Summary(const std::string& arg, const std::string& /*value*/) {
    return OnlyMode(Output::Summary, arg);
}

OptionsParser::Error OptionsParser::FiSweep(const std::string& arg, const std::string& /*value*/) {
    return OnlyMode(Output::FiSweep, arg);
}

OptionsParser::Error OptionsParser::EveryPosition(const std::string& arg,
                                                  const std::string& /*value*/) {
    return OnlyMode(Output::EveryPosition, arg);
}

// An output chosen by its option alone, which no other output's option goes with.
OptionsParser::Error OptionsParser::OnlyMode(Output mode, const std::string& arg) {
    const std::string earlier = modeOption_;
    if (!SetMode(mode, arg)) {
        return earlier + " and " + arg + " cannot be combined";
    }
    return std::nullopt;
}

OptionsParser::Error OptionsParser::FixedX(const std::string& /*arg*/,
                                           const std::string& /*value*/) {
    options_.fixedX = true;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Span(const std::string& /*arg*/, const std::string& value) {
    const auto span = ParseInteger<int32_t>(value, 1, kMostSpanMs);
    if (!span) {
        return "--span: '" + value + "' is not a whole number of ms from 1 to " +
               std::to_string(kMostSpanMs);
    }
    options_.spanMs = *span;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Cell(const std::string& /*arg*/, const std::string& value) {
    if (cell_) {
        return "give --cell once";
    }
    if (cell_ = CellByKey(value); !cell_) {
        std::string keys;
        for (const CellPreset& preset : CellPresets()) {
            keys += (keys.empty() ? "" : ", ") + std::string(preset.key);
        }
        return "--cell: '" + value + "' is not one of " + keys;
    }
    return std::nullopt;
}

// Read once every option is in: the preset of --cell may come after.
OptionsParser::Error OptionsParser::Param(const std::string& /*arg*/, const std::string& value) {
    parameterSettings_.push_back(value);
    return std::nullopt;
}

OptionsParser::Error OptionsParser::ViewOption(const std::string& /*arg*/,
                                               const std::string& value) {
    const std::vector<std::string> names{"trace", "phase", "fi", "bifurcation"};
    const auto found = std::find(names.begin(), names.end(), value);
    if (found == names.end()) {
        return "--view: '" + value + "' is not trace, phase, fi or bifurcation";
    }
    options_.view = View(found - names.begin());
    haveView_ = true;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::ProtocolOption(const std::string& /*arg*/,
                                                   const std::string& value) {
    if (!options_.protocol.empty() || value.empty()) {
        return "give --protocol once, with a file name";
    }
    options_.protocol = value;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Replay(const std::string& /*arg*/, const std::string& value) {
    if (!options_.replay.empty() || value.empty()) {
        return "give --replay once, with a file name";
    }
    options_.replay = value;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::ExportBrian2(const std::string& arg, const std::string& value) {
    const std::string earlier = modeOption_;
    if (!options_.brian2.empty() || value.empty() || !SetMode(Output::Brian2, arg)) {
        return "give --export-brian2 once, with a file name" +
               (earlier.empty() ? std::string() : ", and not with " + earlier);
    }
    options_.brian2 = value;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Png(const std::string& arg, const std::string& value) {
    const std::string earlier = modeOption_;
    if (!options_.png.empty()) {
        return "give --png once";
    }
    if (!SetMode(Output::Png, arg)) {
        return earlier + " and --png cannot be combined";
    }
    if (value.empty()) {
        return "--png needs a file name";
    }
    options_.png = value;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Current(const std::string& /*arg*/, const std::string& value) {
    if (haveCurrent_) {
        return "give the current once, with --current or --position";
    }
    haveCurrent_ = true;
    const auto current = ParseFloat(value);
    if (!current) {
        return "--current: '" + value + "' is not a number within float range";
    }
    options_.current = *current;
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Position(const std::string& /*arg*/, const std::string& value) {
    if (haveCurrent_) {
        return "give the current once, with --current or --position";
    }
    haveCurrent_ = true;
    position_ = ParseInteger<int32_t>(value, 0, 1000);
    if (!position_) {
        return "--position: '" + value + "' is not a whole number from 0 to 1000";
    }
    return std::nullopt;
}

OptionsParser::Error OptionsParser::Steps(const std::string& /*arg*/, const std::string& value) {
    const auto steps = ParseInteger<uint64_t>(value, 0, kMaxSteps);
    if (!steps) {
        return "--steps: '" + value + "' is not a whole number from 0 to " +
               std::to_string(kMaxSteps);
    }
    options_.steps = *steps;
    return std::nullopt;
}

// --v0 or --u0.
OptionsParser::Error OptionsParser::StartState(const std::string& arg, const std::string& value) {
    const auto number = ParseFloat(value);
    if (!number) {
        return arg + ": '" + value + "' is not a number within float range";
    }
    (arg == "--v0" ? options_.v0 : options_.u0) = *number;
    haveV0_ = haveV0_ || arg == "--v0";
    return std::nullopt;
}

// The neuron, now that --cell and every --param are in, and what the options ask for together.
ParseResult OptionsParser::Finish() {
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    const NeuronReading neuron = ReadNeuron(cell_.value_or(CellClass::RS), parameterSettings_);
    if (!neuron.neuron) {
        return fail(neuron.error);
    }
    options_.neuron = *neuron.neuron;
    if (position_) {
        options_.current = PresetOf(options_.neuron.cell).current.ValueAt(*position_);
    }
    if (!haveV0_) {
        options_.v0 = options_.neuron.vr; // at rest
    }
    if (!options_.replay.empty() && (!runOption_.empty() || options_.output == Output::FiSweep ||
                                     options_.output == Output::EveryPosition)) {
        return fail("--replay takes the run from its file; " +
                    (runOption_.empty() ? modeOption_ : runOption_) + " does not apply");
    }
    if (!options_.protocol.empty() &&
        (options_.output == Output::FiSweep || options_.output == Output::EveryPosition)) {
        return fail("--protocol applies to one run (its CSV, --summary, --png or "
                    "--export-brian2), not to " +
                    modeOption_);
    }
    if (haveCurrent_ && options_.output == Output::EveryPosition) {
        return fail("--every-position runs every slider position: give no current");
    }
    if (options_.fixedX && options_.output != Output::Png) {
        return fail("--fixed-x applies to the picture of --png only");
    }
    if (options_.spanMs != 0 && (options_.output != Output::Png || options_.view != View::Trace)) {
        return fail("--span applies to the chart picture of --png only");
    }
    if (haveView_ && options_.output != Output::Png) {
        return fail("--view applies to the picture of --png only");
    }
    return ParseResult{options_, {}};
}

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    return OptionsParser().Parse(args);
}

std::string HelpText() {
    // Limits and defaults are written out here as plain text, so a change to kMostSpanMs, to the
    // slider's range of 0 to 1000 or to an exit code has to be made here too.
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
        // The help starts after 19 characters, as in the option list above. A name of 9 characters
        // gets 10 blanks; one of 18 or more gets a single blank, so name and help never run
        // together.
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
