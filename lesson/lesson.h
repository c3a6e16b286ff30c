#pragma once
// A lesson: pages of text, each with what to set up, an optional question and tasks whose
// targets are measured on the run. Read from a lesson file (lesson_file.h); measured and checked
// by measures.h. No Qt.

#include "model/neuron.h"
#include "model/protocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rsn::lesson {

// What a task measures on a run; a closed set.
enum class Measure : uint8_t {
    Current,       // pA, the holding current of the run's last step
    Spikes,        // the number of spikes
    FirstSpike,    // ms, the step of the first spike
    FirstInterval, // ms, between the first two spikes
    LastInterval,  // ms, between the last two
    Rate,          // Hz, spikes per second over the whole run
    MostWithin,    // the most spikes within any `window` ms (a burst of at least N within M ms)
    V,             // mV, the potential after the last step
    U,             // pA, the recovery value after the last step
    Steps,         // ms, the run's length
    Cell,          // the neuron's cell class
};

enum class Comparison : uint8_t { AtLeast, AtMost, Above, Below, Within, Is };

struct Task {
    Measure measure = Measure::Spikes;
    uint32_t window = 0; // ms, for MostWithin
    Comparison comparison = Comparison::AtLeast;
    double value = 0;               // the target; the range's low end for Within
    double high = 0;                // the range's high end for Within
    CellClass cell = CellClass::RS; // for Is
    std::string text;               // what the student is asked to do
};

struct Question {
    std::string text;
    std::vector<std::string> choices; // empty for a numeric question
    std::vector<size_t> correct;      // indices into choices
    std::optional<double> number;     // a numeric question's answer
    double tolerance = 0;
    std::string hint; // shown after a wrong answer
};

// What a page sets up before its tasks.
struct Setup {
    NeuronModel neuron;                       // the preset with the page's parameter values
    std::optional<float> current;             // the slider's current
    std::optional<float> rangeLow, rangeHigh; // the slider's range, pA
    Protocol protocol;
    std::vector<std::string> views;  // "phase", "fi", "bifurcation", "neuron", "protocol"
    std::vector<std::string> locked; // "slider", "cell", "parameters", "protocol"
};

struct Page {
    std::string title;
    std::vector<std::string> text; // paragraphs and list items ("- " first), *emphasis* kept
    Setup setup;
    std::optional<Question> question;
    std::vector<Task> tasks;
};

struct Lesson {
    std::string title;
    std::vector<Page> pages;
};

} // namespace rsn::lesson
