#include "options.h"

#include "model/slider_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace rsn::cli {

namespace {

constexpr uint64_t kMaxSteps = 1'000'000'000'000ULL;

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

// Options that ask for nothing but the given output.
Options Only(Output output) {
    Options options;
    options.output = output;
    return options;
}

} // namespace

std::optional<float> ParseFloat(const std::string& text) {
    float value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range && end == last) {
        // Too large, or so small that the nearest float is subnormal or zero: strtof tells
        // which, giving the correctly rounded tiny value.
        const std::string digits(first, last);
        value = std::strtof(digits.c_str(), nullptr);
        ec = std::isinf(value) ? ec : std::errc();
    }
    if (text.empty() || ec != std::errc() || end != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveCurrent = false;
    bool haveView = false;
    std::string modeOption; // the option that chose the output, when one did
    std::string runOption;  // an option that describes the run, which --replay takes from its file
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
                                arg == "--replay" || arg == "--view";
        if (!takesValue) {
            return fail("unknown option '" + arg + "' (see --help)");
        }
        if (i + 1 >= args.size()) {
            return fail(arg + " needs a value");
        }
        const std::string& value = args[++i];
        if (arg != "--png" && arg != "--replay" && arg != "--view") {
            runOption = arg;
        }
        if (arg == "--view") {
            const std::vector<std::string> names{"trace", "phase", "fi", "bifurcation"};
            const auto found = std::find(names.begin(), names.end(), value);
            if (found == names.end()) {
                return fail("--view: '" + value + "' is not trace, phase, fi or bifurcation");
            }
            options.view = View(found - names.begin());
            haveView = true;
        } else if (arg == "--replay") {
            if (!options.replay.empty() || value.empty()) {
                return fail("give --replay once, with a file name");
            }
            options.replay = value;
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
                const auto position = ParseInteger<int32_t>(value, 0, 1000);
                if (!position) {
                    return fail("--position: '" + value + "' is not a whole number from 0 to 1000");
                }
                options.current = CurrentSliderScale().ValueAt(*position);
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
        }
    }
    if (!options.replay.empty() && (!runOption.empty() || options.output == Output::FiSweep ||
                                    options.output == Output::EveryPosition)) {
        return fail("--replay takes the run from its file; " +
                    (runOption.empty() ? modeOption : runOption) + " does not apply");
    }
    if (haveCurrent && options.output == Output::EveryPosition) {
        return fail("--every-position runs every slider position: give no current");
    }
    if (options.fixedX && options.output != Output::Png) {
        return fail("--fixed-x applies to the picture of --png only");
    }
    if (haveView && options.output != Output::Png) {
        return fail("--view applies to the picture of --png only");
    }
    if (options.view != View::Trace && !options.replay.empty()) {
        return fail("--view phase, fi and bifurcation draw the run of the options, not of "
                    "--replay");
    }
    return ParseResult{options, {}};
}

std::string HelpText() {
    return "Usage: rsneuron-sim [options]\n"
           "Simulates one regular-spiking neuron (forward Euler, 1 ms steps) without a window.\n"
           "\n"
           "  --current PA     input current in pA (read as the nearest 32-bit float); default 0\n"
           "  --position P     input current of the window's slider at position P (0..1000)\n"
           "  --steps N        number of 1 ms steps; default 1000\n"
           "  --v0 V, --u0 U   starting potential (mV) and recovery value (pA); default -60, 0\n"
           "  --summary        print the resets, their steps, the mean interval and the rate\n"
           "  --fi             f-I sweep over all 1001 slider positions from rest\n"
           "  --every-position the step,I,v,u CSV for each slider position 0..1000 in turn,\n"
           "                   each line led by the position (position,step,I,v,u)\n"
           "  --png FILE       run the steps as the window's live chart does and save the chart\n"
           "                   after the last step as a 545 x 278 PNG picture\n"
           "  --fixed-x        with --png: a fixed X axis under which the traces slide left\n"
           "  --view V         with --png: trace (the chart; the default), phase (the phase\n"
           "                   plane with the run's trail), fi (the f-I curve) or bifurcation\n"
           "                   (the bifurcation diagram over the slider's range), 720 x 520\n"
           "  --replay FILE    replay the run of a run file (its start, currents and steps):\n"
           "                   its CSV, or with --summary or --png its summary or picture\n"
           "  --version        print the version\n"
           "  --help           print this text\n"
           "\n"
           "Default output is CSV: step,I,v,u with one line per step (v and u after the step),\n"
           "each number the shortest text that reads back as the same 32-bit float.\n"
           "Exit codes: 0 success, 1 floating-point fault in the model, 2 bad option or value.\n";
}

} // namespace rsn::cli
