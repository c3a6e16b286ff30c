// The headless simulator: its option parser in-process, and the program run as a separate process
// the way scripts use it.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Result RunSim(const std::string& arguments) {
    // One file per test process: ctest may run several at once.
    const std::string errFile =
        testing::TempDir() + "rsneuron-sim-stderr-" + std::to_string(getpid()) + ".txt";
    const std::string command = std::string(RSNEURON_SIM) + " " + arguments + " 2>" + errFile;
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 65536> buffer{};
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.out.append(buffer.data(), count);
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    result.err = text.str();
    return result;
}

std::string Line(const std::string& text, int index) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i <= index && std::getline(in, line); ++i) {
    }
    return line;
}

int LineCount(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

TEST(Simulator, PrintsTheExactTrajectory) {
    const Result r = RunSim("--current 70 --steps 102");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Line(r.out, 0), "step,I,v,u");
    EXPECT_EQ(LineCount(r.out), 103);
    EXPECT_EQ(Line(r.out, 102).rfind("102,70,-50,", 0), 0u) << Line(r.out, 102);
    // Resting run: the fixed point, printed as short exact text.
    const Result rest = RunSim("--steps 3");
    EXPECT_EQ(rest.out, "step,I,v,u\n1,0,-60,0\n2,0,-60,0\n3,0,-60,0\n");
}

TEST(Simulator, ShortestTextReadsBackAsTheSameFloat) {
    const Result r = RunSim("--current 10 --steps 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // -59.9 is the shortest text of the float nearest -59.9; the recovery value likewise.
    EXPECT_EQ(Line(r.out, 1), "1,10,-59.9,-0.0059999083");
}

TEST(Simulator, PositionUsesTheSliderCurrent) {
    struct Case {
        int position;
        const char* current;
    };
    for (const Case c : {Case{0, "1e-06"}, Case{143, "10.010001"}, Case{1000, "70"}}) {
        const Result r = RunSim("--position " + std::to_string(c.position) + " --steps 1");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Line(r.out, 1).substr(0, Line(r.out, 1).find(",-")),
                  "1," + std::string(c.current));
    }
}

TEST(Simulator, SummaryListsTheResets) {
    const Result r = RunSim("--current 70 --summary");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("resets: 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reset_steps: 102 244 390 531 675 819 962\n"), std::string::npos);
    EXPECT_NE(r.out.find("mean_interval_ms: 143.333\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rate_hz: 7\n"), std::string::npos) << r.out;
}

TEST(Simulator, FiSweepCoversEveryPosition) {
    const Result r = RunSim("--fi --steps 300");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LineCount(r.out), 1002);
    EXPECT_EQ(Line(r.out, 0), "position,I,resets,first_reset,rate_hz");
    EXPECT_EQ(Line(r.out, 1), "0,1e-06,0,,0");
    EXPECT_EQ(Line(r.out, 1001), "1000,70,2,102,6.66667");
}

TEST(Simulator, TinyCurrentsReadAsTheNearestFloat) {
    const Result r = RunSim("--current 1e-50 --steps 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Line(r.out, 1), "1,0,-60,0");
}

TEST(Simulator, StartsFromTheGivenState) {
    // From 30 mV at rest current the first step spikes: -50 and about 91.95.
    const Result r = RunSim("--v0 30 --u0 0 --steps 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Line(r.out, 1), "1,0,-50,91.954");
}

TEST(Simulator, FaultPrintsTheStepsBeforeItAndExitsWith1) {
    // With a recovery value of 3e38 pA the first step drives the potential to about -3e36 mV,
    // which fits a float; the second step's quadratic term then does not.
    const Result r = RunSim("--u0 3e38 --steps 5000");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Floating point overflow.\n");
    EXPECT_EQ(Line(r.out, 0), "step,I,v,u");
    EXPECT_EQ(LineCount(r.out), 2) << r.out;
    EXPECT_EQ(Line(r.out, 1).rfind("1,0,-3e+36,", 0), 0u) << r.out;

    const Result summary = RunSim("--u0 3e38 --summary --steps 10000");
    EXPECT_EQ(summary.exitCode, 1);
    EXPECT_EQ(summary.err, "Floating point overflow.\n");
}

// Every slider position's trajectory in one run: the same lines as each position's own run,
// led by the position.
TEST(Simulator, EveryPositionRunsEachSliderPositionInTurn) {
    for (const std::string start : {"", " --v0 -55 --u0 3"}) {
        const Result all = RunSim("--every-position --steps 4" + start);
        ASSERT_EQ(all.exitCode, 0) << all.err;
        EXPECT_EQ(all.err, "");
        EXPECT_EQ(Line(all.out, 0), "position,step,I,v,u");
        ASSERT_EQ(LineCount(all.out), 1 + 1001 * 4);
        for (const int position : {0, 1, 143, 999, 1000}) {
            const Result one =
                RunSim("--position " + std::to_string(position) + " --steps 4" + start);
            ASSERT_EQ(one.exitCode, 0) << one.err;
            for (int step = 1; step <= 4; ++step) {
                EXPECT_EQ(Line(all.out, 1 + position * 4 + (step - 1)),
                          std::to_string(position) + "," + Line(one.out, step))
                    << "position " << position << ", step " << step << start;
            }
        }
    }
    for (const char* bad : {"--every-position --current 5", "--position 3 --every-position",
                            "--every-position --fi", "--summary --every-position"}) {
        const Result r = RunSim(bad);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_EQ(LineCount(r.err), 1) << bad << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << bad;
    }
}

TEST(Simulator, HelpAndVersion) {
    const Result help = RunSim("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--position P"), std::string::npos);
    const Result version = RunSim("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "rsneuron-sim 1.0.0.0\n");
}

// ---------------------------------------------------------------------------------------------
// --png: the live chart after the run's last tick, as a picture.

std::string PicturePath(const std::string& name) {
    const std::string path =
        testing::TempDir() + "rsneuron-sim-" + name + "-" + std::to_string(getpid()) + ".png";
    std::remove(path.c_str());
    return path;
}

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

#if RSNEURON_SIM_PNG
// Width and height from a PNG file's header chunk; zero when the file is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!in || !std::equal(signature.begin(), signature.end(), head.begin()) ||
        std::string(head.begin() + 12, head.begin() + 16) != "IHDR") {
        return {0, 0};
    }
    auto big = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
    };
    return {big(16), big(20)};
}

class SimulatorPicture : public testing::TestWithParam<const char*> {};

TEST_P(SimulatorPicture, IsWrittenAtTheChartSize) {
    const std::string path = PicturePath("picture");
    const Result r = RunSim(std::string(GetParam()) + " --png " + path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(PngSize(path), std::make_pair(545u, 278u));
}

INSTANTIATE_TEST_SUITE_P(Simulator, SimulatorPicture,
                         testing::Values("--current 70 --steps 300",
                                         "--fixed-x --current 70 --steps 300", "--steps 0",
                                         "--position 143 --steps 2 --v0 -55 --u0 3"));

// The environment variable is put back as it was when the test ends.
class UnsetVariable {
public:
    explicit UnsetVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
        unsetenv(name);
    }
    ~UnsetVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        }
    }
    UnsetVariable(const UnsetVariable&) = delete;
    UnsetVariable& operator=(const UnsetVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(Simulator, PictureNeedsNoDisplay) {
    const UnsetVariable platform("QT_QPA_PLATFORM");
    const UnsetVariable display("DISPLAY");
    const UnsetVariable wayland("WAYLAND_DISPLAY");
    const std::string path = PicturePath("headless");
    const Result r = RunSim("--current 70 --steps 150 --png " + path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(PngSize(path), std::make_pair(545u, 278u));
}

TEST(Simulator, FaultWritesNoPicture) {
    const std::string path = PicturePath("fault");
    for (const char* mode : {"", " --fixed-x"}) {
        const Result r = RunSim("--u0 3e38 --steps 100 --png " + path + mode);
        EXPECT_EQ(r.exitCode, 1) << mode;
        EXPECT_EQ(r.err, "Floating point overflow.\n") << mode;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(path)) << mode;
    }
}

TEST(Simulator, UnwritablePictureExitsWith1) {
    const Result r = RunSim("--steps 5 --png " + testing::TempDir() + "no-such-folder/x.png");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("rsneuron-sim: cannot write", 0), 0u) << r.err;
}

#else

TEST(Simulator, PictureIsNotInABuildWithoutQt) {
    const std::string path = PicturePath("no-qt");
    const Result r = RunSim("--current 70 --steps 10 --png " + path);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "rsneuron-sim: --png is not in this build (built without Qt)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(path));
}

#endif

// Every bad option or value, as the parser sees it: refused with one line naming what is wrong.
struct BadOptions {
    std::vector<std::string> args;
    std::string error;
};

class RefusedOptions : public testing::TestWithParam<BadOptions> {};

TEST_P(RefusedOptions, GiveOneLineSayingWhy) {
    const rsn::cli::ParseResult parsed = rsn::cli::ParseOptions(GetParam().args);
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.error, GetParam().error);
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

const std::string kPicture = "/nonexistent-folder/chart.png"; // never written: parsing fails

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptions,
    testing::Values(
        BadOptions{{"--bogus"}, "unknown option '--bogus' (see --help)"},
        BadOptions{{"--steps", "-5"},
                   "--steps: '-5' is not a whole number from 0 to 1000000000000"},
        BadOptions{{"--steps", "12x"},
                   "--steps: '12x' is not a whole number from 0 to 1000000000000"},
        BadOptions{{"--steps"}, "--steps needs a value"},
        BadOptions{{"--position", "1001"},
                   "--position: '1001' is not a whole number from 0 to 1000"},
        BadOptions{{"--position", "-1"}, "--position: '-1' is not a whole number from 0 to 1000"},
        BadOptions{{"--current", "abc"}, "--current: 'abc' is not a number within float range"},
        BadOptions{{"--current", "1e39"}, "--current: '1e39' is not a number within float range"},
        BadOptions{{"--current", "nan"}, "--current: 'nan' is not a number within float range"},
        BadOptions{{"--current", "70", "--position", "3"},
                   "give the current once, with --current or --position"},
        BadOptions{{"--v0", "inf"}, "--v0: 'inf' is not a number within float range"},
        BadOptions{{"--summary", "--fi"}, "--summary and --fi cannot be combined"},
        BadOptions{{"--current", ""}, "--current: '' is not a number within float range"},
        BadOptions{{"--fixed-x"}, "--fixed-x applies to the picture of --png only"},
        BadOptions{{"--current", "70", "--fixed-x"},
                   "--fixed-x applies to the picture of --png only"},
        BadOptions{{"--summary", "--fixed-x"}, "--fixed-x applies to the picture of --png only"},
        BadOptions{{"--png"}, "--png needs a value"},
        BadOptions{{"--png", ""}, "--png needs a file name"},
        BadOptions{{"--png", kPicture, "--summary"}, "--png and --summary cannot be combined"},
        BadOptions{{"--fi", "--png", kPicture}, "--fi and --png cannot be combined"},
        BadOptions{{"--png", kPicture, "--png", kPicture}, "give --png once"},
        BadOptions{{"--png", kPicture, "--fixed-x", "--steps", "x"},
                   "--steps: 'x' is not a whole number from 0 to 1000000000000"}));

// The program with a bad option: exit code 2, the parser's one line on stderr, nothing on
// stdout, no picture.
TEST(Simulator, BadInputGivesOneLineAndExitCode2) {
    const std::string path = PicturePath("bad");
    for (const std::string& arguments :
         std::vector<std::string>{"--bogus",
                                  "--steps -5",
                                  "--steps 12x",
                                  "--steps",
                                  "--position 1001",
                                  "--position -1",
                                  "--current abc",
                                  "--current 1e39",
                                  "--current nan",
                                  "--current 70 --position 3",
                                  "--v0 inf",
                                  "--summary --fi",
                                  "--current ''",
                                  "--fixed-x",
                                  "--current 70 --fixed-x",
                                  "--summary --fixed-x",
                                  "--png",
                                  "--png ''",
                                  "--png " + path + " --summary",
                                  "--fi --png " + path,
                                  "--png " + path + " --png " + path,
                                  "--png " + path + " --fixed-x --steps x"}) {
        const Result r = RunSim(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(LineCount(r.err), 1) << arguments << ": " << r.err;
        EXPECT_EQ(r.err.rfind("rsneuron-sim: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty()) << arguments;
        EXPECT_FALSE(Exists(path)) << arguments;
    }
}

#if RSNEURON_SIM_PNG

// --png --view: each view drawn after the run; trace is today's chart.
struct ViewPictureCase {
    const char* arguments;
    uint32_t width;
    uint32_t height;
};

class SimulatorViewPicture : public testing::TestWithParam<ViewPictureCase> {};

TEST_P(SimulatorViewPicture, IsWrittenAtItsSize) {
    const std::string path = PicturePath("view");
    const Result r = RunSim(std::string(GetParam().arguments) + " --png " + path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(PngSize(path), std::make_pair(GetParam().width, GetParam().height));
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, SimulatorViewPicture,
    testing::Values(ViewPictureCase{"--view trace --current 70 --steps 300", 545, 278},
                    ViewPictureCase{"--current 55 --steps 600 --view phase", 720, 520},
                    ViewPictureCase{"--view phase --steps 0 --v0 200 --u0 -900", 720, 520},
                    ViewPictureCase{"--view fi --current 60 --steps 1000", 720, 520},
                    ViewPictureCase{"--view bifurcation --current 60 --steps 10", 720, 520}));

TEST(Simulator, ViewFaultWritesNoPictureAndBadViewsExitWith2) {
    const std::string path = PicturePath("view-bad");
    for (const char* view : {"phase", "fi", "bifurcation"}) {
        const Result r = RunSim("--u0 3e38 --steps 100 --png " + path + " --view " + view);
        EXPECT_EQ(r.exitCode, 1) << view;
        EXPECT_EQ(r.err, "Floating point overflow.\n") << view;
        EXPECT_FALSE(Exists(path)) << view;
    }
    for (const std::string& arguments :
         std::vector<std::string>{"--view phase", "--fi --view fi", "--png " + path + " --view",
                                  "--png " + path + " --view Phase", "--view side --png " + path}) {
        const Result r = RunSim(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(LineCount(r.err), 1) << arguments << ": " << r.err;
        EXPECT_FALSE(Exists(path)) << arguments;
    }
}

#endif

// --- Replays of run files.

std::string WriteRunFile(const std::string& name, const std::string& text) {
    const std::string path =
        testing::TempDir() + "rsneuron-" + name + "-" + std::to_string(getpid()) + ".rsnrun";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

[[maybe_unused]] std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file that says what the options say gives the options' output, to the byte and the pixel.
TEST(Simulator, ReplayOfARunFileIsTheRunItDescribes) {
    const std::string run =
        WriteRunFile("plain", "rsneuron-run,1\nstate,1,-55,3\ncurrent,1,69.93\nend,300\n");
    const std::string options = "--current 69.93 --steps 300 --v0 -55 --u0 3";
    EXPECT_EQ(RunSim("--replay " + run).out, RunSim(options).out);
    EXPECT_EQ(RunSim("--replay " + run + " --summary").out, RunSim(options + " --summary").out);
#if RSNEURON_SIM_PNG
    for (const char* mode : {"", " --fixed-x"}) {
        const std::string fromFile = PicturePath("replayed");
        const std::string fromOptions = PicturePath("options");
        ASSERT_EQ(RunSim("--replay " + run + mode + " --png " + fromFile).exitCode, 0);
        ASSERT_EQ(RunSim(options + mode + " --png " + fromOptions).exitCode, 0);
        EXPECT_EQ(ReadWhole(fromFile), ReadWhole(fromOptions)) << mode;
    }
#endif
}

// A scripted experiment: each change takes effect at its step, the rest of the run carries on
// from where the steps before left the neuron.
TEST(Simulator, ReplayAppliesEachChangeAtItsStep) {
    const std::string run = WriteRunFile("script", "rsneuron-run,1\n# rest, then a step\n"
                                                   "state,1,-60,0\ncurrent,1,0\n"
                                                   "current,101,70\nstate,151,-60,0\nend,200\n");
    const Result r = RunSim("--replay " + run);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LineCount(r.out), 201);
    EXPECT_EQ(Line(r.out, 100).substr(0, 6), "100,0,");
    // Steps 101.. are the 70 pA run from the state at step 100, and from 151 on from rest.
    const Result rest = RunSim("--current 0 --steps 100");
    const std::string at100 = Line(rest.out, 100);
    const std::string v = at100.substr(at100.find(',', 4) + 1);
    const std::string from100 = RunSim("--current 70 --steps 50 --v0 " + v.substr(0, v.find(',')) +
                                       " --u0 " + v.substr(v.find(',') + 1))
                                    .out;
    EXPECT_EQ(Line(r.out, 101).substr(4), Line(from100, 1).substr(2));
    EXPECT_EQ(Line(r.out, 151).substr(4), Line(RunSim("--current 70 --steps 1").out, 1).substr(2));
}

TEST(Simulator, BadRunFileGivesItsLineAndExitCode2) {
    const std::string bad =
        WriteRunFile("bad", "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\ncurrent,5,1e39\nend,9\n");
    const std::string good =
        WriteRunFile("good", "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,9\n");
    struct Case {
        std::string arguments;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"--replay " + bad, bad + ": line 4: I '1e39' is beyond float range"},
             {"--replay " + bad + " --summary", bad + ": line 4:"},
             {"--replay " + testing::TempDir() + "no-such.rsnrun", "cannot read the run file"},
             {"--replay " + good + " --current 3", "--current does not apply"},
             {"--steps 3 --replay " + good, "--steps does not apply"},
             {"--replay " + good + " --fi", "--fi does not apply"},
             {"--replay " + good + " --replay " + good, "once"},
             {"--replay", "needs a value"}}) {
        const Result r = RunSim(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        EXPECT_EQ(LineCount(r.err), 1) << c.arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.arguments;
    }
}

} // namespace
