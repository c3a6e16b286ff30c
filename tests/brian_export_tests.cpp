// The Brian 2 export, run on Brian 2 itself: the exported script of a run gives the spike steps
// the program's own steps give, for the regular-spiking neuron at constant current, for a replayed
// run with changes of the current and placed states (exported by rsneuron-sim), for a
// thalamo-cortical neuron under a protocol, and for every preset at a current where it fires,
// with and without a protocol of every kind of segment.
// Skipped when no python3 here has brian2.
#include "cli/options.h"
#include "export/brian_script.h"
#include "model/cell.h"
#include "model/neuron.h"
#include "record/run_file.h"
#include "record/run_record.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Spikes {
    std::vector<uint64_t> steps;
    uint64_t runSteps = 0;
    double RateHz() const { return double(steps.size()) * 1000.0 / double(runSteps); }
};

// A python3 that has brian2: RSNEURON_PYTHON when set, else python3 on the path, else the
// system's own (a python3 of a virtual environment may not see Debian's packages). Brian is
// found, not imported, which would take as long as running a script; a Brian that is there but
// does not import fails the tests.
std::optional<std::string> BrianPython() {
    std::vector<std::string> candidates{"python3", "/usr/bin/python3"};
    if (const char* chosen = std::getenv("RSNEURON_PYTHON"); chosen != nullptr) {
        candidates = {chosen};
    }
    for (const std::string& python : candidates) {
        const std::string probe =
            python + " -c 'import importlib.util, sys; "
                     "sys.exit(importlib.util.find_spec(\"brian2\") is None)' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            return python;
        }
    }
    return std::nullopt;
}

std::string TempPath(const std::string& name) {
    return rsn::test::ScratchFolder::Path() + "brian-" + name;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    ASSERT_TRUE(file.good()) << path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program's spike steps: the model's carried step, each event applied before its step, and
// under a protocol each step's current the protocol's on top of the holding current.
Spikes ProgramSpikes(const rsn::NeuronModel& neuron, const rsn::RunRecord& run) {
    rsn::NeuronModel model =
        rsn::NeuronModel::StartingAt(neuron, run.StartCurrent(), run.StartV(), run.StartU());
    rsn::RunCursor events(run);
    Spikes spikes{{}, run.steps};
    float holding = run.StartCurrent();
    const rsn::Protocol* protocol = &run.protocol;
    for (uint64_t step = 1; step <= run.steps; ++step) {
        for (const rsn::RunEvent& event : events.Take(step)) {
            if (event.kind == rsn::RunEvent::Kind::Current) {
                holding = event.a;
            } else if (event.kind == rsn::RunEvent::Kind::Protocol) {
                protocol = &run.protocolChanges.at(event.protocol);
            }
            rsn::Apply(event, run, model);
        }
        model.I_ = protocol->Empty() ? holding : protocol->CurrentAt(holding, step);
        if (model.Step().reset) {
            spikes.steps.push_back(step);
        }
    }
    return spikes;
}

// The spike steps the script prints with --spikes ("neuron,step" lines, one neuron here).
Spikes BrianSpikes(const std::string& python, const std::string& script, uint64_t runSteps) {
    const std::string errors = script + ".stderr";
    const std::string command = python + " " + script + " --spikes 2>" + errors;
    Spikes spikes{{}, runSteps};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return spikes;
    }
    std::string out;
    std::array<char, 4096> buffer{};
    for (size_t count = 0; (count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), count);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed:\n"
                                                               << ReadFile(errors);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        unsigned neuron = 0;
        unsigned long long step = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%u,%llu%c", &neuron, &step, &rest) != 2 || neuron != 0) {
            ADD_FAILURE() << "not a 'neuron,step' line of the one neuron: '" << line << "'";
            continue;
        }
        spikes.steps.push_back(step);
    }
    return spikes;
}

// The first five spikes at the same steps, and the rate over the run within 1 %.
void ExpectSameSpikes(const Spikes& program, const Spikes& brian) {
    ASSERT_GE(program.steps.size(), 5U) << "the case should fire at least five times";
    ASSERT_GE(brian.steps.size(), 5U);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(brian.steps[i], program.steps[i]) << "spike " << i + 1;
    }
    EXPECT_NEAR(brian.RateHz(), program.RateHz(), 0.01 * program.RateHz());
}

class BrianExport : public testing::Test {
protected:
    void SetUp() override {
        python_ = BrianPython();
        if (!python_) {
            GTEST_SKIP() << "no python3 here has brian2 (Debian: python3-brian, which "
                            "tools/setup.sh test installs): the exported scripts are not run";
        }
    }
    // Runs rsneuron-sim with `arguments` and --export-brian2, then the script it wrote.
    Spikes SimulatorExportSpikes(const std::string& arguments, uint64_t runSteps) {
        const std::string script = TempPath("sim.py");
        const std::string command =
            std::string(RSNEURON_SIM) + " " + arguments + " --export-brian2 " + script;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return BrianSpikes(*python_, script, runSteps);
    }

    std::optional<std::string> python_;
};

rsn::RunRecord ConstantRun(float current, float v, uint64_t steps) {
    return rsn::RunRecord{{rsn::RunEvent::State(1, v, 0), rsn::RunEvent::Current(1, current)},
                          steps};
}

TEST_F(BrianExport, RegularSpikingAt55pAFromTheSimulator) {
    const rsn::RunRecord run = ConstantRun(55, -60, 3000);
    ExpectSameSpikes(ProgramSpikes(rsn::PresetNeuron(rsn::CellClass::RS), run),
                     SimulatorExportSpikes("--current 55 --steps 3000", run.steps));
}

// A kept run as the window records it: the slider moved three times, a state placed twice (once
// in the same step as a change of the current), written as a run file and replayed.
TEST_F(BrianExport, ReplayedRunWithSliderChangesAndPlacedStates) {
    const rsn::RunRecord run{{rsn::RunEvent::State(1, -60, 0), rsn::RunEvent::Current(1, 55),
                              rsn::RunEvent::Current(640, 70), rsn::RunEvent::State(1101, -45, 30),
                              rsn::RunEvent::Current(1700, 40.5F),
                              rsn::RunEvent::State(2300, 20, -12.25F),
                              rsn::RunEvent::Current(2300, 62)},
                             3000};
    const std::string runFile = TempPath("run.csv");
    WriteFile(runFile, rsn::RunFileText(run));
    const Spikes program = ProgramSpikes(rsn::PresetNeuron(rsn::CellClass::RS), run);
    const Spikes brian = SimulatorExportSpikes("--replay " + runFile, run.steps);
    ExpectSameSpikes(program, brian);
    // The changes late in the run move its spikes: those after each event match too.
    for (const uint64_t after : {640U, 1101U, 1700U, 2300U}) {
        const auto first = [after](const Spikes& spikes) {
            for (const uint64_t step : spikes.steps) {
                if (step >= after) {
                    return step;
                }
            }
            return uint64_t{0};
        };
        EXPECT_EQ(first(brian), first(program)) << "the first spike from step " << after;
    }
}

// A thalamo-cortical neuron's rebound burst after a hyperpolarising pre-pulse, in noise: the
// protocol of a protocol file, given to rsneuron-sim with --protocol.
TEST_F(BrianExport, ThalamocorticalReboundAfterAPrePulseFromAProtocolFile) {
    rsn::Segment prePulse;
    prePulse.start = 100;
    prePulse.duration = 120;
    prePulse.amplitude = -1200;
    rsn::Segment noise = prePulse;
    noise.kind = rsn::Segment::Kind::Noise;
    noise.start = 0;
    noise.duration = 600;
    noise.amplitude = 10;
    noise.seed = 7;
    const rsn::NeuronModel tc = rsn::PresetNeuron(rsn::CellClass::TC);
    rsn::RunRecord run = ConstantRun(50, tc.vr, 600);
    run.neuron = tc;
    run.protocol.segments = {prePulse, noise};
    const std::string protocolFile = TempPath("pre-pulse.txt");
    WriteFile(protocolFile, "rsneuron-protocol,1\npulse,100,120,-1200\nnoise,0,600,10,7\n");
    const Spikes program = ProgramSpikes(tc, run);
    // The burst comes after the pre-pulse ends.
    ASSERT_FALSE(program.steps.empty());
    EXPECT_GT(program.steps.front(), 220U);
    ExpectSameSpikes(
        program, SimulatorExportSpikes(
                     "--cell tc --current 50 --steps 600 --protocol " + protocolFile, run.steps));
}

struct PresetCase {
    rsn::CellClass cell;
    float current;
};

// The case's name in test output.
void PrintTo(const PresetCase& presetCase, std::ostream* out) {
    *out << rsn::PresetOf(presetCase.cell).key << " at " << presetCase.current << " pA";
}

class BrianPresetExport : public BrianExport, public testing::WithParamInterface<PresetCase> {};

TEST_P(BrianPresetExport, ConstantCurrentFromRest) {
    const rsn::NeuronModel neuron = rsn::PresetNeuron(GetParam().cell);
    const rsn::RunRecord run = ConstantRun(GetParam().current, neuron.vr, 3000);
    const std::string script = TempPath(std::string(rsn::PresetOf(GetParam().cell).key) + ".py");
    WriteFile(script, rsn::BrianScript(neuron, run));
    ExpectSameSpikes(ProgramSpikes(neuron, run), BrianSpikes(*python_, script, run.steps));
}

// Every kind of segment on top of the holding current, scaled to it: a ramp up by a fifth, a
// slow sine of a tenth, a train of five pulses of half, and noise of a twentieth, seeded per
// preset.
rsn::Protocol EveryKindOfSegment(float holding, uint64_t seed) {
    rsn::Segment ramp;
    ramp.kind = rsn::Segment::Kind::Ramp;
    ramp.start = 500;
    ramp.duration = 2000;
    ramp.to = 0.2F * holding;
    rsn::Segment sine;
    sine.kind = rsn::Segment::Kind::Sine;
    sine.duration = 3000;
    sine.amplitude = 0.1F * holding;
    sine.frequency = 2;
    sine.phase = 90;
    rsn::Segment train;
    train.kind = rsn::Segment::Kind::Train;
    train.start = 1000;
    train.width = 20;
    train.period = 400;
    train.count = 5;
    train.amplitude = 0.5F * holding;
    rsn::Segment noise;
    noise.kind = rsn::Segment::Kind::Noise;
    noise.duration = 3000;
    noise.amplitude = 0.05F * holding;
    noise.seed = seed;
    return rsn::Protocol{{ramp, sine, train, noise}};
}

TEST_P(BrianPresetExport, UnderAProtocolOfEveryKindOfSegment) {
    const rsn::NeuronModel neuron = rsn::PresetNeuron(GetParam().cell);
    rsn::RunRecord run = ConstantRun(GetParam().current, neuron.vr, 3000);
    run.neuron = neuron;
    run.protocol = EveryKindOfSegment(GetParam().current, 1 + uint64_t(GetParam().cell));
    const std::string script =
        TempPath(std::string(rsn::PresetOf(GetParam().cell).key) + "-protocol.py");
    WriteFile(script, rsn::BrianScript(neuron, run));
    ExpectSameSpikes(ProgramSpikes(neuron, run), BrianSpikes(*python_, script, run.steps));
}

// Each preset at a current in its slider's range where it fires repeatedly.
INSTANTIATE_TEST_SUITE_P(
    Presets, BrianPresetExport,
    testing::Values(PresetCase{rsn::CellClass::RS, 55}, PresetCase{rsn::CellClass::IB, 550},
                    PresetCase{rsn::CellClass::CH, 200}, PresetCase{rsn::CellClass::LTS, 300},
                    PresetCase{rsn::CellClass::FS, 200}, PresetCase{rsn::CellClass::TC, 150},
                    PresetCase{rsn::CellClass::RTN, 100}),
    [](const testing::TestParamInfo<PresetCase>& info) {
        return std::string(rsn::PresetOf(info.param.cell).key);
    });

// The option: one file, and no other output beside it.
TEST(BrianExportOption, TakesOneFileAndNoOtherOutput) {
    using rsn::cli::ParseOptions;
    const auto parsed = ParseOptions({"--replay", "run.csv", "--export-brian2", "out.py"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->output, rsn::cli::Output::Brian2);
    EXPECT_EQ(parsed.options->brian2, "out.py");
    EXPECT_EQ(parsed.options->replay, "run.csv");
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"--export-brian2"},
          std::vector<std::string>{"--export-brian2", ""},
          std::vector<std::string>{"--export-brian2", "a.py", "--export-brian2", "b.py"},
          std::vector<std::string>{"--summary", "--export-brian2", "a.py"},
          std::vector<std::string>{"--export-brian2", "a.py", "--png", "a.png"},
          std::vector<std::string>{"--export-brian2", "a.py", "--every-position"}}) {
        EXPECT_FALSE(ParseOptions(refused).options) << refused.size() << " arguments";
    }
}

} // namespace
