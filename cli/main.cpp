#include "chart_png.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "options.h"
#include "simulate.h"
#include "view_png.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef RSNEURON_VERSION
#error "RSNEURON_VERSION is set by the build"
#endif

int main(int argc, char** argv) {
    using namespace rsn::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "rsneuron-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    const Options& options = *parsed.options;
    rsn::SetUpFpu();
    try {
        switch (options.output) {
        case Output::Help:
            std::fputs(HelpText().c_str(), stdout);
            break;
        case Output::Version:
            std::puts("rsneuron-sim " RSNEURON_VERSION);
            break;
        case Output::Trajectory:
            WriteTrajectory(options, stdout);
            break;
        case Output::Summary:
            WriteSummary(options, Summarise(options), stdout);
            break;
        case Output::FiSweep:
            WriteFiSweep(options, stdout);
            break;
        case Output::Png:
            if (const std::string error =
                    options.view == View::Trace ? WriteChartPng(options) : WriteViewPng(options);
                !error.empty()) {
                std::fprintf(stderr, "rsneuron-sim: %s\n", error.c_str());
                return 1;
            }
            break;
        }
    } catch (const rsn::Exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", rsn::ReportText(error.Message()).c_str());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
