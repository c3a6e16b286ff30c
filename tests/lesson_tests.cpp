// Lessons: the file read as written and refused line by line, and the measures of a run.

#include "lesson/lesson_file.h"
#include "lesson/measures.h"
#include "model/cell.h"

#include <gtest/gtest.h>

#include <string>

namespace rsn::lesson {
namespace {

// Checks the lesson reader and the measures of a run. The reader's tests pass whole texts to
// ReadLessonFile and look either at the lesson it builds or at the line and reason of its refusal.
// The measures' tests feed a run step by step to RunMeasures, or let MeasureRun replay a
// RunRecord, then read the figures directly or as the verdict Evaluate gives on a task. The text
// below serves the first test alone; the refusals build their own short texts.
constexpr const char* kLesson = R"(rsneuron-lesson,1
# A comment, then the title.
title,Rest, and the current that ends it
page,Finding the threshold
text,The neuron rests at -60 mV.
text,It stays there, however long you wait.
text,
text,- a list item, with a comma
text,
text,*Move* the slider.
cell,ib
param,d,120
current,12.5
range,0,600
open,phase
lock,cell
pulse,100,50,30
question,Which current fires it first?
choice,10 pA
answer,400 pA
hint,Look at where the nullclines part.
task,spikes,>=,1,Make it fire once
task,current,in,349,351.5,Find the threshold to within a pA
task,most_in:50,>=,3,A burst of three within 50 ms
task,cell,is,ib,Keep the bursting neuron
page,Second page
question,How many pA?
number,51.43,0.5
)";

TEST(LessonFile, ReadsAPageAsWritten) {
    const LessonReading reading = ReadLessonFile(kLesson);
    // Stops the test here on a refusal, since the next line dereferences the lesson.
    ASSERT_TRUE(reading.lesson) << reading.Message();
    const Lesson& lesson = *reading.lesson;
    EXPECT_EQ(lesson.title, "Rest, and the current that ends it");
    ASSERT_EQ(lesson.pages.size(), 2U);
    const Page& page = lesson.pages[0];
    // Successive text records join with a space into one paragraph, and an empty one ends it. Only
    // the first comma separates, so the list item keeps its own.
    EXPECT_EQ(page.text, (std::vector<std::string>{
                             "The neuron rests at -60 mV. It stays there, however long you wait.",
                             "- a list item, with a comma", "*Move* the slider."}));
    EXPECT_EQ(page.setup.neuron.cell, CellClass::IB);
    EXPECT_EQ(page.setup.neuron.d, 120.0F);
    // The page sets only d, so C keeps the value that came with the ib cell; the regular-spiking
    // set would give 100.
    EXPECT_EQ(page.setup.neuron.C, 150.0F);
    EXPECT_EQ(page.setup.current, 12.5F);
    EXPECT_EQ(page.setup.rangeHigh, 600.0F);
    EXPECT_EQ(page.setup.views, std::vector<std::string>{"phase"});
    EXPECT_EQ(page.setup.locked, std::vector<std::string>{"cell"});
    ASSERT_EQ(page.setup.protocol.segments.size(), 1U);
    EXPECT_EQ(page.setup.protocol.segments[0].amplitude, 30.0F);
    ASSERT_TRUE(page.question);
    EXPECT_EQ(page.question->choices, (std::vector<std::string>{"10 pA", "400 pA"}));
    // Correct answers are indices from 0 into the choices. An answer record is also added to the
    // choices in file order, so 400 pA, written second, gives 1.
    EXPECT_EQ(page.question->correct, std::vector<size_t>{1});
    EXPECT_EQ(page.question->hint, "Look at where the nullclines part.");
    ASSERT_EQ(page.tasks.size(), 4U);
    // The word "in" takes two targets: the low end goes to value and the high end to high.
    EXPECT_EQ(page.tasks[1].comparison, Comparison::Within);
    EXPECT_EQ(page.tasks[1].value, 349.0);
    EXPECT_EQ(page.tasks[1].high, 351.5);
    EXPECT_EQ(page.tasks[1].text, "Find the threshold to within a pA");
    // The window is kept apart from the measure, and the name puts it back after the colon.
    EXPECT_EQ(MeasureName(page.tasks[2]), "most_in:50");
    EXPECT_EQ(lesson.pages[1].question->number, double(51.43F)); // read as the nearest float
    // A page without a cell record starts from the regular-spiking cell; it doesn't inherit ib
    // from the page before.
    EXPECT_EQ(lesson.pages[1].setup.neuron.cell, CellClass::RS);
}

TEST(LessonFile, RefusesWithLineAndReason) {
    const std::string head = "rsneuron-lesson,1\ntitle,T\npage,P\n";
    const struct {
        std::string text;
        uint64_t line;
        const char* reason;
    } refused[] = {
        {"", 1, "no header rsneuron-lesson,1"},
        {"rsneuron-lesson,2\n", 1, "the first record must be the header rsneuron-lesson,1"},
        {"rsneuron-lesson,1\ntitle,T\n", 3, "a lesson needs at least one page"},
        {"rsneuron-lesson,1\npage,P\n", 2, "a page before the lesson's title"},
        {"rsneuron-lesson,1\ntitle,T\ncell,rs\n", 3, "a 'cell' record before the first page"},
        {head + "cell,xx\n", 4, "no cell class named 'xx'"},
        {head + "param,C,0\n", 4, "C must be above 0 pF"},
        {head + "param,q,1\n", 4, "no parameter named q"},
        {head + "param,d,1\ncell,ib\n", 5, "the cell comes once, before the page's parameters"},
        {head + "open,raster\n", 4,
         "no view named 'raster' (phase, fi, bifurcation, neuron, protocol)"},
        {head + "range,5,5\n", 4, "the low end must lie below the high end"},
        {head + "pulse,0,0,5\n", 4, "the duration must be at least 1 ms"},
        {head + "choice,a\n", 4, "a choice record before the page's question"},
        {head + "question,Q\nchoice,a\n", 6,
         "the question of page 'P' needs two choices and an answer, or a number"},
        {head + "question,Q\nnumber,1,-1\n", 5, "the tolerance must not be below 0"},
        {head + "task,spikes,>=,1\n", 4, "a task needs its target and its text"},
        {head + "task,speed,>=,1,go\n", 4, "no measure named 'speed'"},
        {head + "task,most_in:0,>=,1,go\n", 4,
         "most_in: needs a window of whole ms from 1, not '0'"},
        {head + "task,spikes,==,1,go\n", 4, "no comparison named '==' (>=, <=, >, <, in, is)"},
        {head + "task,spikes,in,5,1,go\n", 4, "the range's low end lies above its high end"},
        {head + "task,cell,>=,1,go\n", 4, "'is' compares the cell, and the cell only with 'is'"},
        {head + "task,spikes,>=,nan,go\n", 4, "the target 'nan' is not a finite number"},
        {head + "text,caf\xC3\n", 4, "the line is not UTF-8 text"},
        {head + "text,a\rb\n", 4, "a control character in the line"},
        {head + "title,Again\n", 4, "the title comes once, before the pages"},
        {head + "rsneuron-lesson,1\n", 4, "a second header"},
        {head + "frobnicate\n", 4, "no record named 'frobnicate'"},
    };
    // Expectations rather than assertions, so one wrong case doesn't hide those after it; each
    // failure prints its text.
    for (const auto& bad : refused) {
        const LessonReading reading = ReadLessonFile(bad.text);
        EXPECT_FALSE(reading.lesson) << bad.text;
        EXPECT_EQ(reading.line, bad.line) << bad.text;
        EXPECT_EQ(reading.reason, bad.reason) << bad.text;
    }
}

// Fills in the comparison only; a window or a cell has to be set by the caller. The high end
// matters to Within.
Task Measuring(Measure measure, Comparison comparison, double value, double high = 0) {
    Task task;
    task.measure = measure;
    task.comparison = comparison;
    task.value = value;
    task.high = high;
    return task;
}

TEST(Measures, FiguresOfAHandMadeRun) {
    RunMeasures measures;
    measures.Start(CellClass::CH);
    // Spikes at 10, 14, 17 (a burst), then 90 and 200.
    for (uint64_t step = 1; step <= 250; ++step) {
        const bool reset = step == 10 || step == 14 || step == 17 || step == 90 || step == 200;
        measures.Step(step, 200, -60.5F, 12, reset);
    }
    // Intervals are differences of spike steps: 14 - 10 = 4 and 200 - 90 = 110. Five spikes in 250
    // steps of 1 ms make 20 Hz. A window counts both its end steps: 10 to 17 takes 8, so 7 holds
    // only two spikes, and 10 to 90 takes 81.
    const struct {
        Measure measure;
        double figure;
        uint32_t window;
    } expected[] = {{Measure::Spikes, 5, 0},        {Measure::FirstSpike, 10, 0},
                    {Measure::FirstInterval, 4, 0}, {Measure::LastInterval, 110, 0},
                    {Measure::Rate, 20, 0},         {Measure::MostWithin, 3, 8},
                    {Measure::MostWithin, 2, 7},    {Measure::MostWithin, 4, 81},
                    {Measure::V, -60.5, 0},         {Measure::Current, 200, 0},
                    {Measure::Steps, 250, 0}};
    for (const auto& entry : expected) {
        // Only the figure is read below, so the comparison and its target are fillers.
        Task task = Measuring(entry.measure, Comparison::AtLeast, 0);
        task.window = entry.window;
        EXPECT_EQ(measures.Figure(task), entry.figure) << MeasureName(task);
    }
    // A cell task compares its cell field instead of a number, and its figure is the cell's key.
    Task cell;
    cell.measure = Measure::Cell;
    cell.comparison = Comparison::Is;
    cell.cell = CellClass::CH;
    EXPECT_TRUE(Evaluate(cell, measures).met);
    EXPECT_EQ(Evaluate(cell, measures).figure, "ch");
    // The rate is exactly 20, so this shows that the range includes its high end, and the next
    // line that Above is strict.
    EXPECT_TRUE(Evaluate(Measuring(Measure::Rate, Comparison::Within, 19.5, 20), measures).met);
    EXPECT_FALSE(Evaluate(Measuring(Measure::Rate, Comparison::Above, 20), measures).met);
    EXPECT_EQ(Evaluate(Measuring(Measure::Rate, Comparison::Above, 20), measures).figure, "20 Hz");

    // One step without a spike leaves no interval to measure.
    RunMeasures silent;
    silent.Start(CellClass::RS);
    silent.Step(1, 0, -60, 0, false);
    // A missing interval taken as 0 would pass "at most 1e9", so this target shows that a figure
    // that doesn't exist leaves the task unmet.
    const Verdict none =
        Evaluate(Measuring(Measure::FirstInterval, Comparison::AtMost, 1e9), silent);
    EXPECT_FALSE(none.met);
    EXPECT_EQ(none.figure, "none");
}

TEST(Measures, AKeptRunIsReplayedExactly) {
    // The regular-spiking neuron at 70 pA from rest first fires at step 102 and then every
    // 142-146 ms (a double-precision loop of the same equations gives 102, 244, 390, 531).
    RunRecord run;
    // Both events carry step 1, so the state and the current already hold for the first step; a
    // later current would shift every spike.
    run.events = {RunEvent::State(1, -60, 0), RunEvent::Current(1, 70)};
    // Ends before the neuron's fifth reset, at step 675, so exactly four spikes are expected.
    run.steps = 600;
    const RunMeasures measures = MeasureRun(run);
    EXPECT_EQ(measures.Spikes(), (std::vector<uint64_t>{102, 244, 390, 531}));
    // The steps after the last spike at 531 count too.
    EXPECT_EQ(measures.Steps(), 600U);
}

} // namespace
} // namespace rsn::lesson
