// The headless simulator: its option parser in-process, and the program run as a separate process
// the way scripts use it.
#include "cli/options.h"
#include "model/cell.h"
#include "model/fpu.h"
#include "record/float_text.h"
#include "record/run_file.h"
#include "record/steps.h"
#include "run/run_core.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The exit code starts at -1 and stays there when the pipe cannot be opened or the child does not
// exit normally. The tests expect codes from 0 to 3, so a run that never happened cannot pass for
// a success.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line (a program and its arguments): its exit code and both outputs.
Result RunCommand(const std::string& commandLine) {
    // Every call uses the same file: the shell's redirection empties it, so it holds the errors of
    // the latest command alone and must be read before the next one starts. The path goes into the
    // shell line unquoted, so it must hold no spaces or shell characters.
    const std::string errFile = rsn::test::ScratchFolder::Path() + "sim-stderr.txt";
    // The command goes through the shell, so a caller may put an assignment such as LD_DEBUG=libs
    // before the program, and quotes in the arguments work as they do in a script. The redirection
    // comes last and leaves stdout for the pipe.
    const std::string command = commandLine + " 2>" + errFile;
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 65536> buffer{};
    size_t count = 0;
    // The pipe is read to its end before pclose, which waits for the child: a child with more
    // output than the pipe holds would otherwise block in its write and never finish. Appending by
    // count keeps the bytes exactly as written, whatever they are.
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.out.append(buffer.data(), count);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: the code has to be taken out of it, and only a
    // normal exit has one.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The error file is opened only after pclose, when the command has ended and its messages are
    // complete.
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    result.err = text.str();
    return result;
}

// RSNEURON_SIM is a string the build defines with the program's path. The arguments are one piece
// of shell text, so an empty argument must be written as '' to reach the program.
Result RunSim(const std::string& arguments) {
    return RunCommand(std::string(RSNEURON_SIM) + " " + arguments);
}

// Counts lines from 0, so in a CSV with a header the line of step n has index n. The newline is
// not part of the result. In text that ends with a newline, an index past the end gives an empty
// string, which makes a comparison fail and not crash.
std::string Line(const std::string& text, int index) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i <= index && std::getline(in, line); ++i) {
    }
    return line;
}

// Counts newline characters, so a last line without one is not counted. A count of 1 on stderr
// therefore means one message that is also properly ended.
int LineCount(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

// At 70 pA the default neuron first resets in step 102, so the last line of this run shows the
// reset potential of -50 mV. The 103 lines are the header and 102 steps.
TEST(Simulator, PrintsTheExactTrajectory) {
    const Result r = RunSim("--current 70 --steps 102");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Line(r.out, 0), "step,I,v,u");
    EXPECT_EQ(LineCount(r.out), 103);
    // rfind with position 0 can match only at the start of the string, which makes it a test for a
    // prefix. The same form is used for prefixes throughout these tests.
    EXPECT_EQ(Line(r.out, 102).rfind("102,70,-50,", 0), 0u) << Line(r.out, 102);
    // Resting run: the fixed point, printed as short exact text.
    const Result rest = RunSim("--steps 3");
    // At the resting potential with no current and no recovery, neither value has anything to
    // change it, so the lines repeat. The whole text is compared, which also pins the number
    // format: -60 and 0 without decimals.
    EXPECT_EQ(rest.out, "step,I,v,u\n1,0,-60,0\n2,0,-60,0\n3,0,-60,0\n");
}

// The recovery value is not a round -0.006 because it is computed from the stored potential. The
// float nearest -59.9 is about -59.9000015, which lies 0.0999985 above rest, and -0.06 times that
// is about -0.0059999. Rounding anywhere along the way would show here.
TEST(Simulator, ShortestTextReadsBackAsTheSameFloat) {
    const Result r = RunSim("--current 10 --steps 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // -59.9 is the shortest text of the float nearest -59.9; the recovery value likewise.
    EXPECT_EQ(Line(r.out, 1), "1,10,-59.9,-0.0059999083");
}

// Position 0 is not quite zero current: the scale runs from 1e-06 to 70 pA. Position 143 shows
// both ends of it, 143 * 0.07 = 10.01 and the small offset in the last digit.
TEST(Simulator, PositionUsesTheSliderCurrent) {
    struct Case {
        int position;
        const char* current;
    };
    for (const Case c : {Case{0, "1e-06"}, Case{143, "10.010001"}, Case{1000, "70"}}) {
        const Result r = RunSim("--position " + std::to_string(c.position) + " --steps 1");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Cuts the line before its first negative field, the potential, so that the step and the
        // current remain: "1,10.010001,-59..." becomes "1,10.010001". The minus in 1e-06 does not
        // disturb this, as it follows a letter and not a comma.
        EXPECT_EQ(Line(r.out, 1).substr(0, Line(r.out, 1).find(",-")),
                  "1," + std::string(c.current));
    }
}

// No --steps is given, so the figures also pin the default length of 1000 steps of 1 ms: 7 resets
// in one second are 7 Hz. The mean interval runs from the first reset to the last, (962 - 102) / 6
// = 143.333 ms.
TEST(Simulator, SummaryListsTheResets) {
    const Result r = RunSim("--current 70 --summary");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("resets: 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reset_steps: 102 244 390 531 675 819 962\n"), std::string::npos);
    EXPECT_NE(r.out.find("mean_interval_ms: 143.333\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rate_hz: 7\n"), std::string::npos) << r.out;
}

// The sweep prints a header and one line for each of the 1001 positions from 0 to 1000, so
// position p is on line p + 1.
TEST(Simulator, FiSweepCoversEveryPosition) {
    const Result r = RunSim("--fi --steps 300");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LineCount(r.out), 1002);
    EXPECT_EQ(Line(r.out, 0), "position,I,resets,first_reset,rate_hz");
    // A position without resets leaves the first_reset field empty, since 0 would read as a step;
    // the count and the rate are plain zeros.
    EXPECT_EQ(Line(r.out, 1), "0,1e-06,0,,0");
    // Of the resets at 70 pA only those in steps 102 and 244 fall within 300 steps, so the rate is
    // 2 * 1000 / 300 = 6.66667 Hz, with six significant digits.
    EXPECT_EQ(Line(r.out, 1001), "1000,70,2,102,6.66667");
}

// A number too small for a float is taken as the nearest one, here 0, and printed so. A number too
// large, such as 1e39, is refused instead; the parser's cases below hold that side.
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

// A numerical fault is a failure of the run and not of the options, so the exit code is 1 and not
// 2. The steps completed before it stay on stdout, here the header and step 1, so a script keeps
// what was valid.
TEST(Simulator, FaultPrintsTheStepsBeforeItAndExitsWith1) {
    // With a recovery value of 3e38 pA the first step drives the potential to about -3e36 mV,
    // which fits a float; the second step's quadratic term then does not.
    const Result r = RunSim("--u0 3e38 --steps 5000");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Floating point overflow.\n");
    EXPECT_EQ(Line(r.out, 0), "step,I,v,u");
    EXPECT_EQ(LineCount(r.out), 2) << r.out;
    EXPECT_EQ(Line(r.out, 1).rfind("1,0,-3e+36,", 0), 0u) << r.out;

    // The same fault in the summary mode must give the same code and message, although no step
    // lines are printed on the way.
    const Result summary = RunSim("--u0 3e38 --summary --steps 10000");
    EXPECT_EQ(summary.exitCode, 1);
    EXPECT_EQ(summary.err, "Floating point overflow.\n");
}

// Every slider position's trajectory in one run: the same lines as each position's own run,
// led by the position.
TEST(Simulator, EveryPositionRunsEachSliderPositionInTurn) {
    // The second start state is away from rest, so a run that carried the state of one position
    // over to the next, or ignored --v0 and --u0, would differ from the position's own run.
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
                // The block of a position follows the header and the four lines of each position
                // before it. For position 143 and step 2 the index is 1 + 143 * 4 + 1 = 574. The
                // lines of the single run have no position field, so it is put before them.
                EXPECT_EQ(Line(all.out, 1 + position * 4 + (step - 1)),
                          std::to_string(position) + "," + Line(one.out, step))
                    << "position " << position << ", step " << step << start;
            }
        }
    }
    // A run of all positions takes its currents from the slider and prints its own format, so a
    // current, a position or another output mode contradicts it, whichever of the two options
    // comes first. Each pair is refused before anything is printed.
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
    // The version line is compared whole, so a new version number has to be entered here as well.
    const Result version = RunSim("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "rsneuron-sim 1.0.0.0\n");
}

// ---------------------------------------------------------------------------------------------
// --png: the live chart after the run's last tick, as a picture.

std::string PicturePath(const std::string& name) {
    const std::string path = rsn::test::ScratchFolder::Path() + "sim-" + name + ".png";
    std::remove(path.c_str());
    return path;
}

// Tells whether the file can be opened for reading, which for these scratch files is the same as
// being there.
bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

#if RSNEURON_SIM_PNG
// Width and height from a PNG file's header chunk; zero when the file is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    // The first 24 bytes are enough: 8 of signature, 4 of chunk length, the chunk type at 12 to
    // 15, then the width at 16 and the height at 20, four bytes each.
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A missing file or one shorter than 24 bytes fails the read, so the stream is tested first
    // and the bytes are looked at only when all of them arrived.
    if (!in || !std::equal(signature.begin(), signature.end(), head.begin()) ||
        std::string(head.begin() + 12, head.begin() + 16) != "IHDR") {
        return {0, 0};
    }
    // PNG numbers have the most significant byte first: the bytes 0, 0, 2, 33 give 2 * 256 + 33 =
    // 545. Each byte is widened to 32 unsigned bits before the shift, as a byte above 127 moved up
    // by 24 would not fit a signed int.
    auto big = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
    };
    return {big(16), big(20)};
}

// The parameter is the option text of one run; the test adds --png and the path itself.
class SimulatorPicture : public testing::TestWithParam<const char*> {};

// With --png the picture takes the place of the CSV, so both outputs must stay empty. The size has
// to be the same for each run, however many steps it has.
TEST_P(SimulatorPicture, IsWrittenAtTheChartSize) {
    const std::string path = PicturePath("picture");
    const Result r = RunSim(std::string(GetParam()) + " --png " + path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(PngSize(path), std::make_pair(545u, 278u));
}

// The run of no steps matters most here: the chart must still be drawn at its full size when there
// is no tick to show.
INSTANTIATE_TEST_SUITE_P(Simulator, SimulatorPicture,
                         testing::Values("--current 70 --steps 300",
                                         "--fixed-x --current 70 --steps 300", "--steps 0",
                                         "--position 143 --steps 2 --v0 -55 --u0 3"));

// The environment variable is put back as it was when the test ends.
class UnsetVariable {
public:
    explicit UnsetVariable(const char* name) : name_(name) {
        // The value is copied into a string before the variable is removed, because the pointer
        // from getenv need not stay valid once the environment changes.
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
        unsetenv(name);
    }
    ~UnsetVariable() {
        // A variable that was not set before stays unset, while one that was set to an empty text
        // gets its empty text back; the optional keeps these two apart.
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        }
    }
    // A copy would restore the variable a second time, possibly while the other object still needs
    // it gone.
    UnsetVariable(const UnsetVariable&) = delete;
    UnsetVariable& operator=(const UnsetVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> saved_;
};

// On a machine without a screen none of these variables exists, and drawing must work there
// without a word on stderr. All three are removed, since any one left over from the developer's
// session could supply what a bare machine lacks.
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
    // Both chart modes share one path, which is removed once before the loop; after either run
    // there must still be no file, not even an empty or partial one.
    for (const char* mode : {"", " --fixed-x"}) {
        const Result r = RunSim("--u0 3e38 --steps 100 --png " + path + mode);
        EXPECT_EQ(r.exitCode, 1) << mode;
        EXPECT_EQ(r.err, "Floating point overflow.\n") << mode;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(path)) << mode;
    }
}

// The folder does not exist, so the options are valid and only the writing fails. That gives exit
// code 1, the code of a failed run, and not the 2 of a refused command line.
TEST(Simulator, UnwritablePictureExitsWith1) {
    const Result r =
        RunSim("--steps 5 --png " + rsn::test::ScratchFolder::Path() + "no-such-folder/x.png");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("rsneuron-sim: cannot write", 0), 0u) << r.err;
}

#else

// Without Qt the option is still known and refused with its own message, so a script learns that
// the build lacks pictures and does not take --png for a misspelling.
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

// Named by the arguments in test listings (not by the bytes of the struct); an empty one as ''.
void PrintTo(const BadOptions& c, std::ostream* out) {
    for (size_t i = 0; i < c.args.size(); ++i) {
        *out << (i > 0 ? " " : "") << (c.args[i].empty() ? "''" : c.args[i]);
    }
}

// Has two lists of cases: the general options below and, further down, those about the neuron.
class RefusedOptions : public testing::TestWithParam<BadOptions> {};

// A refusal has no options at all, so a caller cannot run with half of them read. The message
// holds no newline, because the tests of the program count on one line per error.
TEST_P(RefusedOptions, GiveOneLineSayingWhy) {
    const rsn::cli::ParseResult parsed = rsn::cli::ParseOptions(GetParam().args);
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.error, GetParam().error);
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

const std::string kPicture = "/nonexistent-folder/chart.png"; // never written: parsing fails

// The limits are tried just outside: position 1001 and -1, a span of 0 and of 5001 ms. 1e39 lies
// above the largest float, about 3.4e38, and nan and inf are refused as values too. The case with
// --fixed-x and a bad --steps shows that a valid combination does not hide a bad value.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptions,
    testing::Values(
        BadOptions{{"--bogus"}, "unknown option '--bogus' (see --help)"},
        BadOptions{{"--check", "a.lesson"},
                   "--check takes a lesson file and a run file, and no other option"},
        BadOptions{{"--check", "a.lesson", "b.rsnrun", "--summary"},
                   "--check takes a lesson file and a run file, and no other option"},
        BadOptions{{"--steps", "5", "--check", "a.lesson", "b.rsnrun"},
                   "--check takes a lesson file and a run file, and no other option"},
        BadOptions{{"--check", "", "b.rsnrun"},
                   "--check takes a lesson file and a run file, and no other option"},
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
                   "--steps: 'x' is not a whole number from 0 to 1000000000000"},
        BadOptions{{"--span", "1000"}, "--span applies to the chart picture of --png only"},
        BadOptions{{"--png", kPicture, "--view", "phase", "--span", "1000"},
                   "--span applies to the chart picture of --png only"},
        BadOptions{{"--png", kPicture, "--span", "0"},
                   "--span: '0' is not a whole number of ms from 1 to 5000"},
        BadOptions{{"--png", kPicture, "--span", "5001"},
                   "--span: '5001' is not a whole number of ms from 1 to 5000"}));

// The program with a bad option: exit code 2, the parser's one line on stderr, nothing on
// stdout, no picture.
TEST(Simulator, BadInputGivesOneLineAndExitCode2) {
    const std::string path = PicturePath("bad");
    // Mostly the parser's cases again, now written for the shell. The quotes in --current '' and
    // --png '' are needed: without them the empty argument would vanish, and the run would test a
    // missing value instead. The shared path is checked after each command, so none of them may
    // create it.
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

// The runs that print load no Qt library (a statically linked simulator loads none at all);
// the pictures and files come from the simulator's Qt build, which it starts in its place, and a
// copy of the simulator without it refuses them.
TEST(Simulator, QtIsLoadedOnlyForPicturesAndFilesAndItsBuildMissingIsRefused) {
    const std::string sim = RSNEURON_SIM;
    // LD_DEBUG=libs makes the glibc loader write each library it looks for to stderr. That turns
    // the question of which libraries were loaded into a search of the error text, and it is why
    // stderr is not expected to be empty here.
    const Result printed =
        RunCommand("LD_DEBUG=libs " + sim + " --current 70 --steps 50 --summary");
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    // Finding no libQt6 proves something only if the loader reported at all. A dynamically linked
    // simulator would name libstdc++, so when that is absent the program must turn out to have no
    // INTERP header, which means no loader ran.
    if (printed.err.find("libstdc++") == std::string::npos) {
        // No LD_DEBUG lines: only right when the simulator has no program interpreter.
        const Result headers = RunCommand("readelf --program-headers " + sim);
        ASSERT_EQ(headers.exitCode, 0) << headers.err;
        EXPECT_EQ(headers.out.find("INTERP"), std::string::npos)
            << "no LD_DEBUG lines from a dynamically linked simulator";
    }
    EXPECT_EQ(printed.err.find("libQt6"), std::string::npos) << printed.err;
    const std::string picture = PicturePath("qt-build");
    // The variable passes on to the Qt build started in the simulator's place, so that program's
    // libraries are listed in the same error text. This is the counterpart of the search above: it
    // shows that libQt6 would be found if it were loaded.
    const Result drawn =
        RunCommand("LD_DEBUG=libs " + sim + " --current 70 --steps 50 --png " + picture);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_NE(drawn.err.find("libQt6Gui"), std::string::npos);
    EXPECT_TRUE(Exists(picture));

    namespace fs = std::filesystem;
    // The copy stands in a folder of its own, so the Qt build is not beside it. Overwriting lets
    // the test run again when an earlier run left the folder behind.
    const fs::path lone = fs::path(rsn::test::ScratchFolder::Path()) / "lone-sim";
    fs::create_directories(lone);
    fs::copy_file(sim, lone / "rsneuron-sim", fs::copy_options::overwrite_existing);
    const std::string loneSim = (lone / "rsneuron-sim").string();
    const std::string file = (lone / "out").string();
    // Both options need the Qt build and share one refusal, which names the program that is
    // absent. The output file must not exist afterwards, so one path serves both.
    for (const std::string& arguments :
         {"--steps 20 --png " + file, "--steps 20 --export-brian2 " + file}) {
        const Result refused = RunCommand(loneSim + " " + arguments);
        EXPECT_EQ(refused.exitCode, 2) << arguments;
        EXPECT_EQ(
            refused.err.rfind("rsneuron-sim: --png and --export-brian2 need rsneuron-sim-qt", 0),
            0U)
            << refused.err;
        EXPECT_FALSE(Exists(file)) << arguments;
    }
    // The printing modes must not depend on the Qt build: the lone copy gives the same summary as
    // the simulator in its usual place.
    const std::string summary = "--current 70 --steps 1000 --summary";
    const Result alone = RunCommand(loneSim + " " + summary);
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_EQ(alone.out, RunSim(summary).out);
    fs::remove_all(lone);
}

// --png --view: each view drawn after the run; trace is today's chart.
struct ViewPictureCase {
    const char* arguments;
    uint32_t width;
    uint32_t height;
};

// Named by the case in test listings (not by the bytes of the struct).
void PrintTo(const ViewPictureCase& c, std::ostream* out) {
    *out << c.arguments;
}

class SimulatorViewPicture : public testing::TestWithParam<ViewPictureCase> {};

TEST_P(SimulatorViewPicture, IsWrittenAtItsSize) {
    const std::string path = PicturePath("view");
    const Result r = RunSim(std::string(GetParam().arguments) + " --png " + path);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(PngSize(path), std::make_pair(GetParam().width, GetParam().height));
}

// The options stand in different orders on purpose. The phase case without steps starts at 200 mV
// and -900 pA, far from where the neuron rests, and must still give a picture of the full size.
INSTANTIATE_TEST_SUITE_P(
    Simulator, SimulatorViewPicture,
    testing::Values(ViewPictureCase{"--view trace --current 70 --steps 300", 545, 278},
                    ViewPictureCase{"--current 55 --steps 600 --view phase", 720, 520},
                    ViewPictureCase{"--view phase --steps 0 --v0 200 --u0 -900", 720, 520},
                    ViewPictureCase{"--view fi --current 60 --steps 1000", 720, 520},
                    ViewPictureCase{"--view bifurcation --current 60 --steps 10", 720, 520}));

TEST(Simulator, ViewFaultWritesNoPictureAndBadViewsExitWith2) {
    const std::string path = PicturePath("view-bad");
    // The fault arises in the run before the drawing, so views that sweep over currents fail in
    // the same way as the phase view. The trace is left out, as the default chart has its own
    // fault test above.
    for (const char* view : {"phase", "fi", "bifurcation"}) {
        const Result r = RunSim("--u0 3e38 --steps 100 --png " + path + " --view " + view);
        EXPECT_EQ(r.exitCode, 1) << view;
        EXPECT_EQ(r.err, "Floating point overflow.\n") << view;
        EXPECT_FALSE(Exists(path)) << view;
    }
    // In turn: a view without a picture, a view with the sweep output, --view without its value, a
    // name in the wrong case and an unknown name. Names of views are matched exactly, so Phase is
    // not phase.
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
    const std::string path = rsn::test::ScratchFolder::Path() + name + ".rsnrun";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Called only from the parts for builds with pictures, hence the attribute: other builds would
// warn of an unused function. A missing file reads as empty text, so two missing files would
// compare equal; callers therefore assert the exit codes before they compare.
[[maybe_unused]] std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file that says what the options say gives the options' output, to the byte and the pixel.
TEST(Simulator, ReplayOfARunFileIsTheRunItDescribes) {
    // The file gives the state and the current at step 1, the first step, which is what --v0, --u0
    // and --current do. 69.93 has no exact float, so both readers must round it in the same way
    // for the outputs to agree.
    const std::string run =
        WriteRunFile("plain", "rsneuron-run,1\nstate,1,-55,3\ncurrent,1,69.93\nend,300\n");
    const std::string options = "--current 69.93 --steps 300 --v0 -55 --u0 3";
    EXPECT_EQ(RunSim("--replay " + run).out, RunSim(options).out);
    EXPECT_EQ(RunSim("--replay " + run + " --summary").out, RunSim(options + " --summary").out);
#if RSNEURON_SIM_PNG
    for (const char* mode : {"", " --fixed-x"}) {
        // The two pictures need different names, because asking for a path deletes the file under
        // it.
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
    // The state goes through the command line as text and loses nothing, since the printed values
    // read back as the same floats. That is what allows an exact comparison with a run started
    // from step 100.
    const std::string from100 = RunSim("--current 70 --steps 50 --v0 " + v.substr(0, v.find(',')) +
                                       " --u0 " + v.substr(v.find(',') + 1))
                                    .out;
    EXPECT_EQ(Line(r.out, 101).substr(4), Line(from100, 1).substr(2));
    EXPECT_EQ(Line(r.out, 151).substr(4), Line(RunSim("--current 70 --steps 1").out, 1).substr(2));
}

TEST(Simulator, BadRunFileGivesItsLineAndExitCode2) {
    // The fault stands in the fourth line and at step 5, so the message shows that lines are
    // counted and not steps. The records before it are valid and must still not run: stdout stays
    // empty.
    const std::string bad =
        WriteRunFile("bad", "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\ncurrent,5,1e39\nend,9\n");
    const std::string good =
        WriteRunFile("good", "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,9\n");
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The message is searched for anywhere in the line, so a case may give only its telling part.
    // The cases with the good file fail by their options alone: a replay takes its length, current
    // and mode from the file, whichever order the options come in.
    for (const Case& c :
         std::vector<Case>{{"--replay " + bad, bad + ": line 4: I '1e39' is beyond float range"},
                           {"--replay " + bad + " --summary", bad + ": line 4:"},
                           {"--replay " + rsn::test::ScratchFolder::Path() + "no-such.rsnrun",
                            "cannot read the run file"},
                           {"--replay " + rsn::test::ScratchFolder::Path() + "no-such.rsnrun",
                            "cannot read the run file '" + rsn::test::ScratchFolder::Path() +
                                "no-such.rsnrun': no such file"},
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

// --- Protocols: --protocol and run files that keep one.

// The thalamo-cortical neuron's rebound after a pre-pulse, as a hand-written run file and as a
// protocol file with options: the same CSV, summary and pictures.
TEST(Simulator, ProtocolFileRunsAsTheRunFileThatKeepsItsProtocol) {
    // The neuron is written as a run file keeps it: a header record, then one record for each
    // parameter in the order of AllParameters. FloatText gives text that reads back as the same
    // float, so the file's neuron equals the preset that --cell tc uses.
    std::string tc = "neuron,1,tc,switching\n";
    for (const rsn::ParameterInfo& parameter : rsn::AllParameters()) {
        tc += "parameter," + std::string(parameter.name) + "," +
              rsn::FloatText(rsn::PresetNeuron(rsn::CellClass::TC).*parameter.field) + "\n";
    }
    const std::string run = WriteRunFile(
        "tc-pre-pulse",
        "rsneuron-run,2\n" + tc + "pulse,100,120,-1200\nstate,1,-60,0\ncurrent,1,0\nend,600\n");
    // The same pulse as a protocol file, made awkward on purpose: a comment before the header, an
    // empty line and carriage returns at the line ends. None of these may change the run.
    const std::string protocol = WriteRunFile(
        "pre-pulse", "# the pre-pulse\r\nrsneuron-protocol,1\r\n\r\npulse,100,120,-1200\r\n");
    const std::string options = "--cell tc --steps 600 --protocol " + protocol;
    const Result csv = RunSim(options);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // Compared as a plain truth value, so that a mismatch does not print hundreds of lines; the
    // other comparisons of long texts and pictures do the same.
    EXPECT_TRUE(RunSim("--replay " + run).out == csv.out);
    // A segment from 100 ms lasting 120 ms is on from step 101 to step 220.
    for (const auto& [line, current] : std::vector<std::pair<int, std::string>>{
             {100, "0"}, {101, "-1200"}, {220, "-1200"}, {221, "0"}}) {
        EXPECT_EQ(Line(csv.out, line).rfind(std::to_string(line) + "," + current + ",", 0), 0U)
            << Line(csv.out, line);
    }
    const Result summary = RunSim(options + " --summary");
    EXPECT_EQ(RunSim("--replay " + run + " --summary").out, summary.out);
    EXPECT_NE(summary.out.find("protocol_segments: 1\n"), std::string::npos) << summary.out;
    // The rebound burst after the pre-pulse; at rest without it.
    EXPECT_NE(summary.out.find("reset_steps: 2"), std::string::npos) << summary.out;
    EXPECT_NE(RunSim("--cell tc --steps 600 --summary").out.find("resets: 0\n"), std::string::npos);
#if RSNEURON_SIM_PNG
    for (const char* view : {"trace", "phase"}) {
        const std::string fromFile = PicturePath("protocol-run");
        const std::string fromOptions = PicturePath("protocol-options");
        // Equality of the two pictures would also hold if neither showed the protocol. The picture
        // of the run without one must differ, which proves that the pulse has an effect on what is
        // drawn.
        const std::string without = PicturePath("protocol-none");
        ASSERT_EQ(RunSim("--replay " + run + " --view " + view + " --png " + fromFile).exitCode, 0);
        ASSERT_EQ(RunSim(options + " --view " + view + " --png " + fromOptions).exitCode, 0);
        ASSERT_EQ(RunSim("--cell tc --steps 600 --view " + std::string(view) + " --png " + without)
                      .exitCode,
                  0);
        EXPECT_TRUE(ReadWhole(fromFile) == ReadWhole(fromOptions)) << view;
        EXPECT_FALSE(ReadWhole(fromFile) == ReadWhole(without)) << view;
    }
#endif
}

// Follows a run core's samples as CSV text, as the simulator writes it.
struct LiveCsv : rsn::RunFollower {
    std::string csv = "step,I,v,u\n";
    void Stepped(const rsn::RunSample& sample) override {
        csv += std::to_string(sample.step) + ',' + rsn::FloatText(sample.I) + ',' +
               rsn::FloatText(sample.v) + ',' + rsn::FloatText(sample.u) + '\n';
    }
};

// A run kept live under a protocol (a pulse in noise, then a train at once, the holding current
// moved), saved: rsneuron-sim --replay writes the CSV the window's Export Data writes for it, and
// both are the live samples.
TEST(Simulator, ReplayOfASavedProtocolRunIsItsExportedDataAndTheLiveRun) {
    rsn::Segment pulse;
    pulse.start = 50;
    pulse.duration = 100;
    pulse.amplitude = 30;
    // The noise and the train start as copies of the pulse, so a field not set again keeps the
    // pulse's value, such as the train's amplitude of 30. The seed is fixed, because the replay
    // can repeat the noise only from the same seed.
    rsn::Segment noise = pulse;
    noise.kind = rsn::Segment::Kind::Noise;
    noise.start = 0;
    noise.duration = 300;
    noise.amplitude = 12.5F;
    noise.seed = 99;
    rsn::Segment train = pulse;
    train.kind = rsn::Segment::Kind::Train;
    train.start = 200;
    train.width = 10;
    train.period = 30;
    train.count = 5;
    // The model steps in this process here, so the floating-point unit is set up before the first
    // step, as in the other tests that step a model by hand.
    rsn::SetUpFpu();
    rsn::RunCore core;
    LiveCsv live;
    // The follower subscribes before the start, so it gets the sample of step 1 too.
    core.Channel().Subscribe(&live);
    core.SetCurrent(40);
    core.SetProtocol({{pulse, noise}}, false);
    core.Start();
    // Both changes are made before the call that takes the step, so 179 steps have run when the
    // train replaces the first protocol, and 259 when the holding current moves. The record must
    // keep these moments for the replay to agree.
    for (uint64_t step = 1; step <= 400; ++step) {
        if (step == 180) {
            core.SetProtocol({{train}}, true);
        }
        if (step == 260) {
            core.SetCurrent(55);
        }
        ASSERT_TRUE(core.Step().stepped);
    }
    core.Stop();
    // The follower is declared after the core and so is destroyed first; leaving the channel here
    // keeps the core from holding a pointer to it.
    core.Channel().Unsubscribe(&live);

    const rsn::RunRecord& kept = core.Recorder().Record();
    std::string exported; // what Export Data writes
    // The writer hands its text over in pieces, and the lambda joins them.
    rsn::WriteReplayCsv(kept, [&exported](std::string_view text) { exported += text; });
    // The record makes the whole journey: to text, to a file, read by another process and stepped
    // again. The live samples are the independent witness, because the export and the replay could
    // share a mistake.
    const Result replayed = RunSim("--replay " + WriteRunFile("kept", rsn::RunFileText(kept)));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_TRUE(replayed.out == exported);
    EXPECT_TRUE(replayed.out == live.csv);
}

TEST(Simulator, BadProtocolFileOrOptionGivesItsReasonAndExitCode2) {
    const std::string good = WriteRunFile("good-protocol", "rsneuron-protocol,1\npulse,0,5,10\n");
    const std::string run =
        WriteRunFile("plain-run", "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\nend,9\n");
    // One struct serves two kinds of case. With a text, the text is written to a file and given to
    // --protocol; without one, the arguments are used as they stand.
    struct Case {
        std::string text; // the protocol file's, or empty: the arguments are the case
        std::string arguments;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"", "--protocol " + rsn::test::ScratchFolder::Path() + "no-such.txt",
              "cannot read the protocol file"},
             {"", "--protocol " + rsn::test::ScratchFolder::Path() + "no-such.txt",
              "cannot read the protocol file '" + rsn::test::ScratchFolder::Path() +
                  "no-such.txt': no such file"},
             {"", "--replay " + run + " --protocol " + good, "--protocol does not apply"},
             {"", "--protocol " + good + " --fi", "--protocol applies to one run"},
             {"", "--every-position --protocol " + good, "--protocol applies to one run"},
             {"", "--protocol " + good + " --protocol " + good, "give --protocol once"},
             {"", "--protocol", "needs a value"},
             {"pulse,0,5,10\n", "", "line 1: the file does not begin with the header"},
             {"# nothing\n\n", "", "line 3: the file does not begin with the header"},
             {"rsneuron-protocol,1\nrsneuron-protocol,1\n", "", "line 2: a second header"},
             {"rsneuron-protocol,1\nstate,1,-60,0\n", "", "line 2: not a segment"},
             {"rsneuron-protocol,1\r\n# a\r\npulse,0,5\r\n", "",
              "line 3: a pulse record has 4 fields, not 3"},
             {"rsneuron-protocol,1\nramp,0,0,1,2\n", "",
              "line 2: the duration must be at least 1 ms"},
             {"rsneuron-protocol,1\nnoise,0,5,-1,3\n", "",
              "line 2: the noise's standard deviation must not be below 0 pA"},
             {"rsneuron-protocol,1\nsine,0,5,1,2,360\n", "", "line 2: a sine's phase must lie"},
             {"rsneuron-protocol,1\ntrain,0,5,10,2,1e39\n", "",
              "line 2: amplitude '1e39' is beyond float range"}}) {
        const std::string file = c.text.empty() ? "" : WriteRunFile("bad-protocol", c.text);
        const std::string arguments = c.text.empty() ? c.arguments : "--protocol " + file;
        const Result r = RunSim(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_EQ(LineCount(r.err), 1) << arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << arguments << ": " << r.err;
        // For the cases with a file this asks that the message name it. For the others the name is
        // empty, and an empty text is found in any string, so the check has no effect there.
        EXPECT_NE(r.err.find(file), std::string::npos) << arguments;
        EXPECT_TRUE(r.out.empty()) << arguments;
    }
}

// --- The neuron: --cell and --param.

// The CSV of a neuron stepped by hand with the model's own checked step, from (v, u) at one
// current: what the simulator must print for it.
std::string SteppedByHand(const rsn::NeuronModel& neuron, float current, float v, float u,
                          int steps) {
    rsn::SetUpFpu();
    rsn::NeuronModel model = rsn::NeuronModel::StartingAt(neuron, current, v, u);
    std::string csv = "step,I,v,u\n";
    for (int step = 1; step <= steps; ++step) {
        model.CheckedStep();
        csv += std::to_string(step) + ',' + rsn::FloatText(current) + ',' +
               rsn::FloatText(model.NextV) + ',' + rsn::FloatText(model.NextU) + '\n';
    }
    return csv;
}

// `--cell rs` and the regular-spiking neuron's own values given by --param change nothing, to
// the byte and the pixel.
TEST(Simulator, CellRsIsTheDefaultToTheByte) {
    for (const std::string arguments :
         {"--current 70 --steps 400", "--position 143 --steps 300 --v0 -55 --u0 3",
          "--current 70 --summary", "--fi --steps 200", "--every-position --steps 2",
          "--u0 3e38 --steps 50"}) {
        const Result plain = RunSim(arguments);
        for (const char* neuron : {" --cell rs", " --param d=100 --param vr=-60"}) {
            const Result rs = RunSim(arguments + neuron);
            EXPECT_EQ(rs.exitCode, plain.exitCode) << arguments << neuron;
            EXPECT_TRUE(rs.out == plain.out) << arguments << neuron;
            EXPECT_EQ(rs.err, plain.err) << arguments << neuron;
        }
    }
#if RSNEURON_SIM_PNG
    for (const std::string arguments :
         {"--current 70 --steps 300", "--fixed-x --current 70 --steps 300",
          "--view phase --current 55 --steps 600", "--view fi --current 60 --steps 300"}) {
        const std::string plain = PicturePath("plain");
        const std::string rs = PicturePath("cell-rs");
        ASSERT_EQ(RunSim(arguments + " --png " + plain).exitCode, 0) << arguments;
        ASSERT_EQ(RunSim(arguments + " --cell rs --png " + rs).exitCode, 0) << arguments;
        EXPECT_TRUE(ReadWhole(plain) == ReadWhole(rs)) << arguments;
    }
#endif
}

// One step from rest by hand: the low-threshold neuron (C 100 pF, vr -56 mV) at 100 pA moves by
// I / C = 1 mV, and u follows the new potential: a b (v - vr) = 0.03 * 8 * 1 = 0.24 pA.
TEST(Simulator, CellStartsFromItsRestAndStepsItsOwnNeuron) {
    const Result r = RunSim("--cell lts --current 100 --steps 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "step,I,v,u\n1,100,-55,0.24\n");

    // Every class at a slider position on its own range, against its preset stepped by hand.
    struct Case {
        const char* arguments;
        rsn::CellClass cell;
        int position;
        std::vector<std::pair<float rsn::NeuronModel::*, float>> parameters;
    };
    const std::vector<Case> cases{
        {"--cell ib --position 700", rsn::CellClass::IB, 700, {}},
        {"--cell ch --position 500", rsn::CellClass::CH, 500, {}},
        {"--position 900 --cell lts", rsn::CellClass::LTS, 900, {}}, // the scale follows --cell
        {"--cell fs --position 900", rsn::CellClass::FS, 900, {}},
        {"--cell tc --position 1000", rsn::CellClass::TC, 1000, {}},
        {"--cell rtn --position 0", rsn::CellClass::RTN, 0, {}},
        {"--cell ib --position 700 --param d=200 --param C=120",
         rsn::CellClass::IB,
         700,
         {{&rsn::NeuronModel::d, 200.0F}, {&rsn::NeuronModel::C, 120.0F}}},
        // Given together, a reset above the old cut-off and a cut-off above it.
        {"--param c=40 --param vpeak=50 --current 70",
         rsn::CellClass::RS,
         -1,
         {{&rsn::NeuronModel::_c, 40.0F}, {&rsn::NeuronModel::vpeak, 50.0F}}},
        {"--cell lts --param u_max=inf --param vpeak_u=0 --position 1000",
         rsn::CellClass::LTS,
         1000,
         {{&rsn::NeuronModel::uMax, std::numeric_limits<float>::infinity()},
          {&rsn::NeuronModel::vpeakU, 0.0F}}},
    };
    for (const Case& c : cases) {
        // Each case begins with a fresh preset and sets its fields directly. That works for
        // parameters the model reads as they are; one that also determines another field needs
        // both set, as tau does in the next test.
        rsn::NeuronModel neuron = rsn::PresetNeuron(c.cell);
        for (const auto& [field, value] : c.parameters) {
            neuron.*field = value;
        }
        // The current is taken from the range of the case's own class, so a position given before
        // --cell still has to be read on the scale of that class.
        const float current =
            c.position < 0 ? 70.0F : rsn::PresetOf(c.cell).current.ValueAt(c.position);
        const Result run = RunSim(std::string(c.arguments) + " --steps 600");
        ASSERT_EQ(run.exitCode, 0) << c.arguments << ": " << run.err;
        // Without --v0 and --u0 the run starts at the neuron's own resting potential with no
        // recovery, and so must the one stepped by hand.
        EXPECT_TRUE(run.out == SteppedByHand(neuron, current, neuron.vr, 0, 600)) << c.arguments;
    }
}

// The four-step sample of the fast-spiking neuron (tau 0.25 ms) with tau set to 0.2 ms: five
// Euler steps per sample, as the model takes them.
TEST(Simulator, ParamTauSetsTheStepsPerSample) {
    rsn::NeuronModel neuron = rsn::PresetNeuron(rsn::CellClass::FS);
    neuron.tau = 0.2F;
    neuron.substeps = 5;
    const Result r = RunSim("--cell fs --param tau=0.2 --current 100 --steps 200");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == SteppedByHand(neuron, 100, -55, 0, 200));
    // Guards against an option that is read and then ignored: with the preset's tau the output
    // must be different.
    EXPECT_FALSE(r.out == RunSim("--cell fs --current 100 --steps 200").out);
}

// The other outputs with another class: the positions and the sweep on the class's range.
TEST(Simulator, EveryPositionAndFiSweepUseTheClassRange) {
    const Result all = RunSim("--cell tc --every-position --steps 3");
    ASSERT_EQ(all.exitCode, 0) << all.err;
    ASSERT_EQ(LineCount(all.out), 1 + 1001 * 3);
    const rsn::NeuronModel tc = rsn::PresetNeuron(rsn::CellClass::TC);
    for (const int position : {0, 400, 1000}) {
        // Starts at -60 mV, the resting potential of this class, and takes the current from the
        // range of the class and not from the default neuron's 0 to 70 pA.
        const std::string hand = SteppedByHand(
            tc, rsn::PresetOf(rsn::CellClass::TC).current.ValueAt(position), -60, 0, 3);
        for (int step = 1; step <= 3; ++step) {
            EXPECT_EQ(Line(all.out, 1 + position * 3 + (step - 1)),
                      std::to_string(position) + "," + Line(hand, step))
                << position;
        }
    }

    // The resets of a position's run from rest, counted from the model stepped by hand.
    const Result fi = RunSim("--cell rtn --fi --steps 400");
    ASSERT_EQ(fi.exitCode, 0) << fi.err;
    ASSERT_EQ(LineCount(fi.out), 1002);
    // This class's range begins at -350 pA, where the neuron does not fire, so the count is 0 and
    // the first reset is left empty.
    EXPECT_EQ(Line(fi.out, 1), "0,-350,0,,0");
    const rsn::NeuronModel rtn = rsn::PresetNeuron(rsn::CellClass::RTN);
    for (const int position : {800, 900, 1000}) {
        const float current = rsn::PresetOf(rsn::CellClass::RTN).current.ValueAt(position);
        rsn::SetUpFpu();
        rsn::NeuronModel model = rsn::NeuronModel::StartingAt(rtn, current, rtn.vr, 0);
        int resets = 0;
        int first = 0;
        for (int step = 1; step <= 400; ++step) {
            if (model.CheckedStep().reset) {
                // Keeps the step of the first reset only: the old count is compared before it goes
                // up, so later resets leave the value as it is.
                first = resets++ == 0 ? step : first;
            }
        }
        // A position without resets would have an empty field in the expected line, which the code
        // below does not build; the test stops here if a change of the preset silences one.
        ASSERT_GT(resets, 0) << position;
        char rate[32];
        // Resets per second from a run of 400 ms, with six significant digits as the sweep prints
        // them: 3 resets would give 7.5.
        std::snprintf(rate, sizeof rate, "%.6g", resets * 1000.0 / 400);
        EXPECT_EQ(Line(fi.out, 1 + position),
                  std::to_string(position) + ',' + rsn::FloatText(current) + ',' +
                      std::to_string(resets) + ',' + std::to_string(first) + ',' + rate);
    }
}

TEST(Simulator, HelpListsTheClassesAndEveryParameterWithItsUnit) {
    const Result help = RunSim("--help");
    ASSERT_EQ(help.exitCode, 0);
    // The line break and the indentation belong to the expected text, so wrapping the help
    // differently means a change here.
    EXPECT_NE(help.out.find("rs (the\n                   default), ib, ch, lts, fs, tc or rtn"),
              std::string::npos)
        << help.out;
    for (const rsn::ParameterInfo& parameter : rsn::AllParameters()) {
        // The entry must begin its line after two spaces, so a name that merely occurs in another
        // description does not count.
        const std::string entry =
            "\n  " + std::string(parameter.name) + " (" + std::string(parameter.unit) + ")";
        EXPECT_NE(help.out.find(entry), std::string::npos) << entry;
    }
}

// A second list for the same tests needs a prefix of its own. The neuron is judged once the
// options are together: c=40 alone is refused, while an earlier test takes it along with vpeak=50.
// Infinity is refused for d, though u_max accepts it above zero. The replay cases fail before the
// file is looked for.
INSTANTIATE_TEST_SUITE_P(
    NeuronOptions, RefusedOptions,
    testing::Values(
        BadOptions{{"--cell", "xx"}, "--cell: 'xx' is not one of rs, ib, ch, lts, fs, tc, rtn"},
        BadOptions{{"--cell", "RS"}, "--cell: 'RS' is not one of rs, ib, ch, lts, fs, tc, rtn"},
        BadOptions{{"--cell"}, "--cell needs a value"},
        BadOptions{{"--cell", "ib", "--cell", "ib"}, "give --cell once"},
        BadOptions{{"--param", "C"}, "--param: 'C' is not NAME=VALUE"},
        BadOptions{{"--param", "Cm=100"}, "--param: no parameter named 'Cm' (see --help)"},
        BadOptions{{"--param", "=100"}, "--param: no parameter named '' (see --help)"},
        BadOptions{{"--param", "C=1", "--param", "C=2"}, "--param: give C once"},
        BadOptions{{"--param", "C=abc"}, "--param C: 'abc' is not a number within float range"},
        BadOptions{{"--param", "C=1e39"}, "--param C: '1e39' is not a number within float range"},
        BadOptions{{"--param", "d=inf"}, "--param d: 'inf' is not a number within float range"},
        BadOptions{{"--param", "u_max=-inf"},
                   "--param u_max: '-inf' is not a number within float range"},
        BadOptions{{"--param", "vb=-50"}, "--param: rs neurons have no vb"},
        BadOptions{{"--cell", "rtn", "--param", "vb=-50", "--param", "b_above=3", "--cell", "fs"},
                   "give --cell once"},
        BadOptions{{"--cell", "fs", "--param", "b_above=3"}, "--param: fs neurons have no b_above"},
        BadOptions{{"--param", "C=0"}, "--param: the neuron cannot work: C must be above 0 pF"},
        BadOptions{{"--param", "tau=0.3"},
                   "--param: the neuron cannot work: tau must be 1, 0.5, 0.25, 0.2 or 0.1 ms"},
        BadOptions{{"--param", "c=40"},
                   "--param: the neuron cannot work: the cut-off vpeak must lie above the reset c"},
        BadOptions{{"--replay", "run.rsnrun", "--cell", "lts"},
                   "--replay takes the run from its file; --cell does not apply"},
        BadOptions{{"--param", "d=3", "--replay", "run.rsnrun"},
                   "--replay takes the run from its file; --param does not apply"}));

// A version-2 file brings its neuron and its change of the neuron; the picture of every view
// draws the replayed run as that of the same run given by options.
TEST(Simulator, ReplayOfAVersionTwoFileUsesItsNeurons) {
    // Writes a complete neuron record for the given step: all parameters follow it, also when only
    // one differs from the neuron before. The key and the form are put in as given, so they must
    // suit the model that is passed.
    auto neuron = [](int step, const char* key, const char* form, const rsn::NeuronModel& model) {
        std::string text = "neuron," + std::to_string(step) + "," + key + "," + form + "\n";
        for (const rsn::ParameterInfo& parameter : rsn::AllParameters()) {
            text += "parameter," + std::string(parameter.name) + "," +
                    rsn::FloatText(model.*parameter.field) + "\n";
        }
        return text;
    };
    rsn::NeuronModel lowThreshold = rsn::PresetNeuron(rsn::CellClass::LTS);
    rsn::NeuronModel edited = lowThreshold;
    edited.d = 60;
    const std::string changing =
        WriteRunFile("v2-changing", "rsneuron-run,2\n" + neuron(1, "lts", "linear", lowThreshold) +
                                        "state,1,-56,0\ncurrent,1,250\n" +
                                        neuron(201, "lts", "linear", edited) + "end,500\n");
    const Result r = RunSim("--replay " + changing);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // By hand: 200 steps of the preset, then 300 of the edited neuron from where they left it.
    rsn::SetUpFpu();
    rsn::NeuronModel model = rsn::NeuronModel::StartingAt(lowThreshold, 250, -56, 0);
    std::string hand = "step,I,v,u\n";
    for (int step = 1; step <= 500; ++step) {
        if (step == 201) {
            // Taken over before step 201 is computed, in agreement with the record's step. Only
            // the parameters change; the potential and the recovery continue from step 200.
            model.TakeParameters(edited);
        }
        model.CheckedStep();
        hand += std::to_string(step) + ",250," + rsn::FloatText(model.NextV) + ',' +
                rsn::FloatText(model.NextU) + '\n';
    }
    EXPECT_TRUE(r.out == hand);
    const Result summary = RunSim("--replay " + changing + " --summary");
    EXPECT_NE(summary.out.find("neuron: lts\n"), std::string::npos) << summary.out;
    // The neuron of step 1 is the starting one and not a change, so two neuron records count as
    // one change.
    EXPECT_NE(summary.out.find("neuron_changes: 1\n"), std::string::npos) << summary.out;

    const std::string still = WriteRunFile(
        "v2-still", "rsneuron-run,2\n" +
                        neuron(1, "fs", "cubic", rsn::PresetNeuron(rsn::CellClass::FS)) +
                        "state,1,-50,2\ncurrent,1,120\nend,400\n");
    const std::string options = "--cell fs --current 120 --v0 -50 --u0 2 --steps 400";
    EXPECT_TRUE(RunSim("--replay " + still).out == RunSim(options).out);
#if RSNEURON_SIM_PNG
    for (const std::string view : {"trace", "phase", "fi", "bifurcation"}) {
        // The fast-spiking neuron's sweeps are the slowest of all (and far slower in the
        // sanitizer build); the changing run below checks the swept views with a neuron of
        // the file too.
        if (view == "trace" || view == "phase") {
            const std::string fromFile = PicturePath("replayed-v2");
            const std::string fromOptions = PicturePath("options-v2");
            ASSERT_EQ(
                RunSim("--replay " + still + " --view " + view + " --png " + fromFile).exitCode, 0)
                << view;
            ASSERT_EQ(RunSim(options + " --view " + view + " --png " + fromOptions).exitCode, 0);
            EXPECT_TRUE(ReadWhole(fromFile) == ReadWhole(fromOptions)) << view;
        }
        // The changing run's picture differs from that of its first neuron alone.
        const std::string changed = PicturePath("changed-v2");
        const std::string first = PicturePath("first-v2");
        ASSERT_EQ(RunSim("--replay " + changing + " --view " + view + " --png " + changed).exitCode,
                  0);
        // The options repeat the file's first neuron, current and length. If the views took no
        // notice of the second neuron, or drew only the first, the two pictures would be equal.
        ASSERT_EQ(RunSim("--cell lts --current 250 --steps 500 --view " + view + " --png " + first)
                      .exitCode,
                  0);
        EXPECT_FALSE(ReadWhole(changed) == ReadWhole(first)) << view;
    }
#endif
}

// --- --check: a kept run judged against the tasks of its lesson page.

// The rebound page's run: the thalamo-cortical neuron at rest with no current for 600 ms, with
// or without the page's -1200 pA pre-pulse (a double-precision loop of the model gives resets
// at 255, 265, 278, 296 and 325 after it: 4 within 50 ms; none without it).
std::string ReboundRun(const std::string& name, bool prePulse,
                       std::optional<rsn::LessonPage> page) {
    const rsn::NeuronModel tc = rsn::PresetNeuron(rsn::CellClass::TC);
    rsn::RunRecord run;
    run.neuron = tc;
    run.events = {rsn::RunEvent::State(1, tc.vr, 0), rsn::RunEvent::Current(1, 0)};
    run.steps = 600;
    if (prePulse) {
        rsn::Segment pulse;
        pulse.start = 100;
        pulse.duration = 120;
        pulse.amplitude = -1200;
        run.protocol.segments = {pulse};
    }
    run.lesson = std::move(page);
    return WriteRunFile(name, rsn::RunFileText(run));
}

// This is the lesson itself and not a copy made for the test, so a change to its title, its pages
// or the wording of its tasks also shows in the expectations below.
const std::string kReboundLesson = std::string(RSNEURON_LESSONS_DIR) + "/06-rebound.lesson";
// The same run written by hand, as the platform check keeps it.
const std::string kKeptReboundRun = std::string(RSNEURON_TEST_DATA) + "/rebound.rsnrun";
// The page's number and the title of the lesson, not of the page; the title of page 2 is "A burst
// after inhibition".
const rsn::LessonPage kReboundPage{2, "The rebound burst"};

// The output is the page's title, then a line for each task with the measured figure in brackets
// where it has one. The exit code tells a script the verdict: 0 when the tasks are met, 3 when one
// is not, and 2 when nothing could be judged.
TEST(Check, PrintsEachTaskOfThePageItsVerdictAndItsFigure) {
    const Result met =
        RunSim("--check " + kReboundLesson + " " + ReboundRun("check-met", true, kReboundPage));
    EXPECT_EQ(met.exitCode, 0) << met.err;
    EXPECT_EQ(met.out, "page 2: A burst after inhibition\n"
                       "met: Keep the thalamo-cortical neuron (tc)\n"
                       "met: Keep the holding current between 0 and 30 pA, below the threshold "
                       "(0 pA)\n"
                       "met: and see a burst after the pulse: three spikes within 50 ms (4)\n");
    EXPECT_TRUE(met.err.empty()) << met.err;
    // The hand-written file must give the same verdict as the one written by the program, which
    // ties the written format to the documented one.
    const Result kept = RunSim("--check " + kReboundLesson + " " + kKeptReboundRun);
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out, met.out);

    const Result missed =
        RunSim("--check " + kReboundLesson + " " + ReboundRun("check-missed", false, kReboundPage));
    EXPECT_EQ(missed.exitCode, 3) << missed.err;
    EXPECT_EQ(Line(missed.out, 3),
              "not met: and see a burst after the pulse: three spikes within 50 ms (0)");
    EXPECT_EQ(Line(missed.out, 1), "met: Keep the thalamo-cortical neuron (tc)");
}

TEST(Check, ARunWithoutItsPageIsJudgedOnlyByALessonOfOnePage) {
    // A lesson with a single page leaves no doubt which one a run belongs to, so a run that names
    // none can be judged. The two tasks probe the edges of their comparisons.
    const std::string onePage = WriteRunFile("check-one-page", "rsneuron-lesson,1\n"
                                                               "title,One page\n"
                                                               "page,Fire\n"
                                                               "task,spikes,>=,7,Fire seven times\n"
                                                               "task,rate,<,7,slower than 7 Hz\n");
    // The regular-spiking neuron at 70 pA: resets at 102, 244, 390, 531, 675, 819 and 962.
    const std::string run =
        WriteRunFile("check-plain", "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,70\nend,1000\n");
    const Result r = RunSim("--check " + onePage + " " + run);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // Seven resets satisfy "at least 7", but a rate of exactly 7 Hz is not below 7. One missed
    // task is enough for exit code 3, even when another is met.
    EXPECT_EQ(r.out, "page 1: Fire\nmet: Fire seven times (7)\nnot met: slower than 7 Hz (7 Hz)\n");

    // With two pages the choice would be a guess, so the run is refused, and the message shows the
    // record that would settle it.
    const Result twoPages = RunSim("--check " + kReboundLesson + " " + run);
    EXPECT_EQ(twoPages.exitCode, 2);
    EXPECT_NE(twoPages.err.find(run + ": the run names no lesson page"), std::string::npos)
        << twoPages.err;
    EXPECT_NE(twoPages.err.find("lesson,PAGE,TITLE"), std::string::npos) << twoPages.err;
    EXPECT_TRUE(twoPages.out.empty());
}

TEST(Check, RefusesABadLessonABadRunAndARunOfAnotherPageWithExitCode2) {
    const std::string goodRun = ReboundRun("check-good", true, kReboundPage);
    const std::string badLesson = WriteRunFile(
        "check-bad-lesson", "rsneuron-lesson,1\ntitle,T\npage,P\ntask,spikes,>=,1,go\nfire\n");
    const std::string badRun =
        WriteRunFile("check-bad-run", "rsneuron-run,3\nlesson,2,The rebound burst\n"
                                      "state,1,-60,0\ncurrent,1,0\nend,9\n");
    // In each case one of the two files is good, so the message can only come from the other one
    // or from the two not belonging together. The last two cases have a valid run whose lesson
    // title or page number does not fit.
    const struct {
        std::string lesson;
        std::string run;
        std::string message; // on the one line of stderr
    } cases[] = {
        {badLesson, goodRun, badLesson + ": line 5: no record named 'fire'"},
        {kReboundLesson, badRun, badRun + ": line 1: the header 'rsneuron-run,3' must be followed"},
        {rsn::test::ScratchFolder::Path() + "no-such.lesson", goodRun,
         "no-such.lesson: cannot read the lesson"},
        {kReboundLesson, rsn::test::ScratchFolder::Path() + "no-such.rsnrun",
         "no-such.rsnrun: cannot read the run file"},
        {rsn::test::ScratchFolder::Path() + "no-such.lesson", goodRun,
         "no-such.lesson: cannot read the lesson file: no such file"},
        {kReboundLesson, rsn::test::ScratchFolder::Path() + "no-such.rsnrun",
         "no-such.rsnrun: cannot read the run file: no such file"},
        {kReboundLesson, ReboundRun("check-other", true, rsn::LessonPage{2, "Rest"}),
         "the run was kept in the lesson 'Rest', not in 'The rebound burst'"},
        {kReboundLesson, ReboundRun("check-page-3", true, rsn::LessonPage{3, "The rebound burst"}),
         "the run was kept on page 3, and the lesson has 2 pages"},
    };
    for (const auto& c : cases) {
        const Result r = RunSim("--check " + c.lesson + " " + c.run);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Every option that reads a file names a missing one as missing, and only a missing one: a path
// that is there (a folder, which no reader takes) is refused for another reason.
enum class FileOption { Replay, Protocol, CheckLesson, CheckRun };

struct FileOptionCase {
    FileOption option;
    bool missing;        // the path names nothing; else it names the scratch folder
    std::string message; // on the one line of stderr, after the path where the option puts it
};

void PrintTo(const FileOptionCase& c, std::ostream* out) {
    const char* const options[] = {"--replay", "--protocol", "--check LESSON", "--check RUN"};
    *out << options[int(c.option)] << (c.missing ? " missing" : " folder");
}

class FileOptions : public testing::TestWithParam<FileOptionCase> {};

// The option under test gets the path, and --check gets a good file on its other side, so that the
// path is the only thing wrong.
TEST_P(FileOptions, NameAMissingFileAsMissing) {
    const FileOptionCase& c = GetParam();
    const std::string path = c.missing ? rsn::test::ScratchFolder::Path() + "not-there.txt"
                                       : rsn::test::ScratchFolder::Path();
    std::string arguments;
    switch (c.option) {
    case FileOption::Replay:
        arguments = "--replay " + path;
        break;
    case FileOption::Protocol:
        arguments = "--protocol " + path;
        break;
    case FileOption::CheckLesson:
        arguments = "--check " + path + " " + kKeptReboundRun;
        break;
    case FileOption::CheckRun:
        arguments = "--check " + kReboundLesson + " " + path;
        break;
    }
    const Result r = RunSim(arguments);
    EXPECT_EQ(r.exitCode, 2) << arguments;
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("rsneuron-sim: ", 0), 0U) << r.err;
    // The path and the message are searched for as one text, so the reason must follow the path
    // directly. The folder cases have an empty message and ask only that the path be named.
    EXPECT_NE(r.err.find(path + c.message), std::string::npos) << r.err;
    // Holds in both directions: a missing file must be called missing, and a folder, which does
    // exist, must not be.
    EXPECT_EQ(r.err.find("no such file") != std::string::npos, c.missing) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// --replay and --protocol put the path in quotes, so their text begins with the closing one;
// --check writes the path bare. The newline at the end shows that nothing follows the reason.
INSTANTIATE_TEST_SUITE_P(
    Simulator, FileOptions,
    testing::Values(FileOptionCase{FileOption::Replay, true, "': no such file\n"},
                    FileOptionCase{FileOption::Protocol, true, "': no such file\n"},
                    FileOptionCase{FileOption::CheckLesson, true,
                                   ": cannot read the lesson file: no such file\n"},
                    FileOptionCase{FileOption::CheckRun, true,
                                   ": cannot read the run file: no such file\n"},
                    FileOptionCase{FileOption::Replay, false, ""},
                    FileOptionCase{FileOption::Protocol, false, ""},
                    FileOptionCase{FileOption::CheckLesson, false, ""},
                    FileOptionCase{FileOption::CheckRun, false, ""}));

} // namespace
