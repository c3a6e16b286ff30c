#if RSNEURON_SIM_PNG
#include "chart_png.h"
#endif
#include "check.h"
#include "export/brian_script.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "options.h"
#if RSNEURON_SIM_QT_BUILD_APART
#include "qt_build.h"
#endif
#include "read_text_file.h"
#include "record/protocol_file.h"
#include "record/run_file.h"
#include "simulate.h"
#include "text_file.h"
#include "view_png.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef RSNEURON_VERSION
#error "RSNEURON_VERSION is set by the build"
#endif

namespace {

// A file's whole text, or nothing (after one line on stderr) when it cannot be read.
std::optional<std::string> FileText(const std::string& path, const char* what) {
    rsn::cli::TextFileReading reading = rsn::cli::ReadTextFile(path);
    if (!reading.text) {
        std::fprintf(stderr, "rsneuron-sim: cannot read the %s '%s'%s\n", what, path.c_str(),
                     reading.missing ? rsn::cli::kNoSuchFile : "");
    }
    return std::move(reading.text);
}

// The run to simulate: the options' own (with the protocol of --protocol), or that of the
// --replay file; empty (after one line on stderr) when a file cannot be read or is refused.
std::optional<rsn::RunRecord> RunToSimulate(const rsn::cli::Options& options) {
    if (options.replay.empty()) {
        rsn::RunRecord run = rsn::cli::OptionsRun(options);
        if (!options.protocol.empty()) {
            const auto text = FileText(options.protocol, "protocol file");
            if (!text) {
                return std::nullopt;
            }
            const rsn::ProtocolFileReading reading = rsn::ReadProtocolFile(*text);
            if (!reading.protocol) {
                std::fprintf(stderr, "rsneuron-sim: %s: %s\n", options.protocol.c_str(),
                             reading.Message().c_str());
                return std::nullopt;
            }
            run.protocol = *reading.protocol;
        }
        return run;
    }
    const auto text = FileText(options.replay, "run file");
    if (!text) {
        return std::nullopt;
    }
    const rsn::RunFileReading reading = rsn::ReadRunFile(*text);
    if (!reading.record) {
        std::fprintf(stderr, "rsneuron-sim: %s: %s\n", options.replay.c_str(),
                     reading.Message().c_str());
    }
    // After a refusal record is empty, so this one return serves both outcomes.
    return reading.record;
}

} // namespace

int main(int argc, char** argv) {
    using namespace rsn::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "rsneuron-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    const Options& options = *parsed.options;
#if RSNEURON_SIM_QT_BUILD_APART
    // This stands ahead of RunToSimulate, so no run or protocol file has been read yet and argv
    // goes on unchanged. In this configuration the Png and Brian2 cases of the switch are not
    // reached.
    if (options.output == Output::Png || options.output == Output::Brian2) {
        return StartQtBuild(argv);
    }
#endif
    if (options.output == Output::Check) {
        rsn::SetUpFpu();
        const int code = CheckLessonRun(options.checkLesson, options.checkRun, stdout, stderr);
        // A check whose lines could not be written gives 1 whatever its verdict, since a full disk
        // may show only when the buffer is flushed.
        return std::fflush(stdout) == 0 ? code : 1;
    }
    // Help and version come through here too. ParseOptions gives them otherwise default Options,
    // with no replay or protocol name, so no file is opened for them.
    const std::optional<rsn::RunRecord> run = RunToSimulate(options);
    if (!run) {
        return 2;
    }
    rsn::SetUpFpu();
    try {
        switch (options.output) {
        case Output::Check: // checked above
            break;
        case Output::Help:
            std::fputs(HelpText().c_str(), stdout);
            break;
        case Output::Version:
            std::puts("rsneuron-sim " RSNEURON_VERSION);
            break;
        case Output::Trajectory:
            WriteTrajectory(*run, stdout);
            break;
        case Output::Summary:
            WriteSummary(*run, Summarise(*run), stdout);
            break;
        case Output::FiSweep:
            WriteFiSweep(options, stdout);
            break;
        case Output::EveryPosition:
            WriteEveryPosition(options, stdout);
            break;
        case Output::Brian2:
            // Asked before the script is made, so a run that cannot be exported leaves no file
            // behind.
            if (const auto refusal = rsn::BrianExportRefusal(*run)) {
                std::fprintf(stderr, "rsneuron-sim: --export-brian2: %s\n", refusal->c_str());
                return 2;
            }
            if (const std::string error =
                    WriteTextFile(options.brian2, rsn::BrianScript(rsn::StartModel(*run), *run));
                !error.empty()) {
                std::fprintf(stderr, "rsneuron-sim: %s\n", error.c_str());
                return 1;
            }
            break;
        case Output::Png:
#if RSNEURON_SIM_PNG
            if (const std::string error = options.view == View::Trace ? WriteChartPng(options, *run)
                                                                      : WriteViewPng(options, *run);
                !error.empty()) {
                std::fprintf(stderr, "rsneuron-sim: %s\n", error.c_str());
                return 1;
            }
            break;
#else
            std::fputs("rsneuron-sim: --png is not in this build (built without Qt)\n", stderr);
            return 2;
#endif
        }
    } catch (const rsn::Exception& error) {
        // Lines still buffered for stdout go out before the message, so a partial CSV and the
        // fault keep their order when both streams end in one place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", rsn::ReportText(error.Message()).c_str());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
