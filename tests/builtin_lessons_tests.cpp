// The built-in lessons: each reads without refusal, and on each page a run that does what the
// page asks meets its tasks while one that does not is told which tasks it missed. The verdicts
// expected were worked out by a double-precision loop of the model's equations, apart from the
// program (the rheobases it gives: RS 51.4295 pA, IB 304.65, CH 157.54, FS 71.70, TC 40.00).

#include "lesson/lesson_file.h"
#include "lesson/measures.h"
#include "model/cell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace rsn::lesson {
namespace {

constexpr const char* kBuiltin[] = {
    "01-rest.lesson",        "02-phase-plane.lesson",  "03-adaptation.lesson",
    "04-fi-curve.lesson",    "05-cell-classes.lesson", "06-rebound.lesson",
    "07-integrators.lesson",
};

Lesson ReadBuiltin(const std::string& name) {
    std::ifstream file(std::string(RSNEURON_LESSONS_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    const LessonReading reading = ReadLessonFile(text.str());
    EXPECT_TRUE(reading.lesson) << name << ": " << reading.Message();
    return reading.lesson.value_or(Lesson{});
}

TEST(BuiltinLessons, EveryOneReadsWithTasksOnEveryPage) {
    for (const char* name : kBuiltin) {
        const Lesson lesson = ReadBuiltin(name);
        EXPECT_FALSE(lesson.title.empty()) << name;
        EXPECT_GE(lesson.pages.size(), 2U) << name;
        EXPECT_LE(lesson.pages.size(), 4U) << name;
        for (const Page& page : lesson.pages) {
            EXPECT_FALSE(page.text.empty()) << name << ": " << page.title;
            EXPECT_FALSE(page.tasks.empty()) << name << ": " << page.title;
        }
    }
}

// The rebound page's protocol: -1200 pA for 120 ms from 100 ms.
Protocol PrePulse() {
    Segment pulse;
    pulse.kind = Segment::Kind::Step;
    pulse.start = 100;
    pulse.duration = 120;
    pulse.amplitude = -1200;
    return Protocol{{pulse}};
}

TEST(BuiltinLessons, TheReboundPageGivesThePrePulseItDescribes) {
    const Lesson lesson = ReadBuiltin("06-rebound.lesson");
    ASSERT_EQ(lesson.pages.size(), 2U);
    EXPECT_TRUE(SameProtocol(lesson.pages[1].setup.protocol, PrePulse()));
    EXPECT_EQ(lesson.pages[1].setup.neuron.cell, CellClass::TC);
}

struct PageRun {
    const char* lesson;
    size_t page; // from 1
    const char* cell;
    float current; // pA, held from rest for the whole run
    uint64_t steps;
    bool prePulse;        // under the rebound page's protocol
    const char* verdicts; // a '+' for each task met, a '-' for each missed, in the page's order
};

void PrintTo(const PageRun& run, std::ostream* out) {
    *out << run.lesson << " page " << run.page << ": " << run.cell << " at " << run.current
         << " pA for " << run.steps << " ms" << (run.prePulse ? " after a pre-pulse" : "");
}

class BuiltinLessonRun : public testing::TestWithParam<PageRun> {};

TEST_P(BuiltinLessonRun, MeetsExactlyTheTasksItShould) {
    const PageRun& row = GetParam();
    const Lesson lesson = ReadBuiltin(row.lesson);
    ASSERT_LE(row.page, lesson.pages.size());
    const Page& page = lesson.pages[row.page - 1];
    const NeuronModel neuron = PresetNeuron(CellByKey(row.cell).value());
    RunRecord run;
    run.neuron = neuron;
    run.events = {RunEvent::State(1, neuron.vr, 0), RunEvent::Current(1, row.current)};
    run.steps = row.steps;
    if (row.prePulse) {
        run.protocol = PrePulse();
    }
    const RunMeasures measures = MeasureRun(run);
    ASSERT_EQ(page.tasks.size(), std::string(row.verdicts).size()) << page.title;
    std::string verdicts;
    std::string figures;
    for (const Task& task : page.tasks) {
        const Verdict verdict = Evaluate(task, measures);
        verdicts += verdict.met ? '+' : '-';
        figures += MeasureName(task) + " " + verdict.figure + "; ";
    }
    EXPECT_EQ(verdicts, row.verdicts) << page.title << ": " << figures;
}

// For every page one run that meets all its tasks and one that misses some.
INSTANTIATE_TEST_SUITE_P(
    Pages, BuiltinLessonRun,
    testing::Values(
        // Rest rises with a small current (to -55.5 mV at 40 pA); 60 pA fires.
        PageRun{"01-rest.lesson", 1, "rs", 40, 1000, false, "+++"},
        PageRun{"01-rest.lesson", 1, "rs", 60, 1000, false, "--+"},
        // At 51.6 pA spikes 1.5 s apart; at 53 pA about 0.5 s apart, too far from the threshold.
        PageRun{"01-rest.lesson", 2, "rs", 51.6F, 5000, false, "+++"},
        PageRun{"01-rest.lesson", 2, "rs", 53, 5000, false, "-+-"},
        // Rest at -52.2 mV at 51 pA, at -54.5 mV at 45 pA.
        PageRun{"02-phase-plane.lesson", 1, "rs", 51, 3000, false, "+++"},
        PageRun{"02-phase-plane.lesson", 1, "rs", 45, 3000, false, "-+-"},
        // The first spike at 799 ms at 52 pA, at 173 ms at 60 pA.
        PageRun{"02-phase-plane.lesson", 2, "rs", 52, 2000, false, "+++"},
        PageRun{"02-phase-plane.lesson", 2, "rs", 60, 2000, false, "-+-"},
        // Intervals 22 then 27 ms at 200 pA; 71 and 71 ms at 100 pA.
        PageRun{"03-adaptation.lesson", 1, "rs", 200, 1000, false, "++++"},
        PageRun{"03-adaptation.lesson", 1, "rs", 100, 1000, false, "-+-+"},
        // u never below 55 pA once firing at 300 pA; at rest at 40 pA it is -9 pA.
        PageRun{"03-adaptation.lesson", 2, "rs", 300, 1000, false, "+++"},
        PageRun{"03-adaptation.lesson", 2, "rs", 40, 1000, false, "---"},
        // 14 Hz at 100 pA, 4.5 Hz at 60 pA; 1 Hz at 51.93 pA.
        PageRun{"04-fi-curve.lesson", 1, "rs", 100, 2000, false, "++"},
        PageRun{"04-fi-curve.lesson", 1, "rs", 60, 2000, false, "-+"},
        PageRun{"04-fi-curve.lesson", 2, "rs", 51.93F, 4000, false, "++"},
        PageRun{"04-fi-curve.lesson", 2, "rs", 60, 4000, false, "+-"},
        // RS single spikes; CH doublets 5 ms apart; IB's burst of 3 at 600 pA, none at 400 pA;
        // CH at 160 pA fires once; FS at 51 Hz, RS at 36 Hz at 200 pA.
        PageRun{"05-cell-classes.lesson", 1, "rs", 100, 1000, false, "+++"},
        PageRun{"05-cell-classes.lesson", 1, "ch", 300, 1000, false, "-+-"},
        PageRun{"05-cell-classes.lesson", 2, "ib", 600, 1000, false, "+++"},
        PageRun{"05-cell-classes.lesson", 2, "ib", 400, 1000, false, "+-+"},
        PageRun{"05-cell-classes.lesson", 3, "ch", 300, 1000, false, "+++"},
        PageRun{"05-cell-classes.lesson", 3, "ch", 160, 1000, false, "+--"},
        PageRun{"05-cell-classes.lesson", 4, "fs", 200, 1000, false, "+++"},
        PageRun{"05-cell-classes.lesson", 4, "rs", 200, 1000, false, "-+-"},
        // TC tonic at 60 pA; the rebound burst (resets at 255, 265, 278, 296, 325) is no tonic
        // firing, and without the pre-pulse the cell stays at rest.
        PageRun{"06-rebound.lesson", 1, "tc", 60, 1000, false, "+++"},
        PageRun{"06-rebound.lesson", 1, "tc", 0, 600, true, "++-"},
        PageRun{"06-rebound.lesson", 2, "tc", 0, 600, true, "+++"},
        PageRun{"06-rebound.lesson", 2, "tc", 0, 600, false, "++-"},
        // RS at 0.6 Hz at 51.6 pA; FS fires on at 20 Hz at 74 pA but once at 72 pA; LTS fires on
        // at 114 pA but once at 100 pA; TC's spikes 912 ms apart at 40.5 pA, 301 ms at 45 pA.
        PageRun{"07-integrators.lesson", 1, "rs", 51.6F, 5000, false, "+++"},
        PageRun{"07-integrators.lesson", 1, "rs", 55, 2000, false, "-+-"},
        PageRun{"07-integrators.lesson", 2, "fs", 74, 1000, false, "+++"},
        PageRun{"07-integrators.lesson", 2, "fs", 72, 1000, false, "++-"},
        PageRun{"07-integrators.lesson", 3, "lts", 114, 1000, false, "+++"},
        PageRun{"07-integrators.lesson", 3, "lts", 100, 1000, false, "++-"},
        PageRun{"07-integrators.lesson", 4, "tc", 40.5F, 3000, false, "++++"},
        PageRun{"07-integrators.lesson", 4, "tc", 45, 3000, false, "+-+-"}));

} // namespace
} // namespace rsn::lesson
