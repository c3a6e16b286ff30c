// The program's core for a web page, bound with embind: a run object (the window's run core),
// the f-I sweep, the bifurcation diagram (and both from one pass), the phase plane's geometry,
// lessons, run files, the Brian 2 script, and rsneuron-sim's own main over the module's in-memory
// files. Every figure comes from the Qt-free layers; nothing here computes the model itself.
//
// Samples leave as typed arrays copied out of the module's memory (a grown memory detaches any
// view of it), so the caller may keep them. Errors are returned as text, never thrown across.

#include "cli/options.h"
#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "dynamics/slider_sweeps.h"
#include "export/brian_script.h"
#include "lesson/lesson_file.h"
#include "lesson/measures.h"
#include "model/cell.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "record/float_text.h"
#include "record/protocol_file.h"
#include "record/run_file.h"
#include "run/run_core.h"
#include "trace/run_channel.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// rsneuron-sim's main, compiled under this name into the module (see CMakeLists.txt).
int RsneuronSimMain(int argc, char** argv);

namespace {

using emscripten::val;

// A JavaScript typed array of the given kind holding a copy of `values`.
template <typename T> val TypedCopy(const char* kind, const std::vector<T>& values) {
    return val::global(kind).new_(emscripten::typed_memory_view(values.size(), values.data()));
}

val Failure(const std::string& error) {
    val result = val::object();
    result.set("error", error);
    return result;
}

// A neuron as a description names it: {cell: "rs", params: {d: 200, u_max: "inf"}}, read as
// the simulator reads --cell and --param (a number is taken as the nearest float, a text as
// the simulator reads it), so that the same neuron is refused with the same reason.
struct NeuronReading {
    std::optional<rsn::NeuronModel> neuron;
    std::string error;
};
NeuronReading ReadNeuron(const val& description) {
    std::vector<std::string> args;
    if (description.isUndefined() || description.isNull()) {
        return {rsn::PresetNeuron(rsn::CellClass::RS), {}};
    }
    const val cell = description["cell"];
    if (!cell.isUndefined()) {
        args.insert(args.end(), {"--cell", cell.as<std::string>()});
    }
    const val params = description["params"];
    if (!params.isUndefined() && !params.isNull()) {
        const auto names = emscripten::vecFromJSArray<std::string>(
            val::global("Object").call<val>("keys", params));
        for (const std::string& name : names) {
            const val value = params[name];
            const std::string text = value.typeOf().as<std::string>() == "number"
                                         ? rsn::FloatText(static_cast<float>(value.as<double>()))
                                         : value.as<std::string>();
            args.insert(args.end(), {"--param", name + "=" + text});
        }
    }
    const rsn::cli::ParseResult parsed = rsn::cli::ParseOptions(args);
    if (!parsed.options) {
        return {std::nullopt, parsed.error};
    }
    return {parsed.options->neuron, {}};
}

// The samples of the steps taken since the caller last took them.
class SampleBuffer : public rsn::RunFollower {
public:
    void Stepped(const rsn::RunSample& sample) override {
        v.push_back(sample.v);
        u.push_back(sample.u);
        current.push_back(sample.I);
        if (sample.reset) {
            resetSteps.push_back(double(sample.step));
        }
    }
    void Clear() {
        v.clear();
        u.clear();
        current.clear();
        resetSteps.clear();
    }

    std::vector<float> v;
    std::vector<float> u;
    std::vector<float> current;
    std::vector<double> resetSteps; // steps from 1 since the run's start, exact below 2^53
};

// Up to `count` steps; the report of the step that faulted or played the run to its end, or an
// empty one. Apart from the caller's objects with destructors: under Emscripten's exceptions a
// call made while one is alive goes through JavaScript, which costs more than the step.
rsn::StepReport StepBatch(rsn::RunCore& core, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        rsn::StepReport report = core.Step();
        if (report.fault || report.playedToEnd) {
            return report;
        }
    }
    return {};
}

// One run, driven as the window drives it: the neuron, the holding current, a protocol, a kept
// run played back; advanced a batch of steps at a time.
class CoreRun {
public:
    CoreRun() {
        rsn::SetUpFpu();
        core_.Channel().Subscribe(&samples_);
    }
    CoreRun(const CoreRun&) = delete;
    CoreRun& operator=(const CoreRun&) = delete;
    ~CoreRun() { core_.Channel().Unsubscribe(&samples_); }

    // The neuron's parameters from the next step; its state and the current stay.
    std::string SetNeuron(const val& description) {
        const NeuronReading reading = ReadNeuron(description);
        if (!reading.neuron) {
            return reading.error;
        }
        core_.SetNeuron(*reading.neuron);
        return {};
    }

    // A protocol file's text; its segments are added to the holding current from the run's start.
    std::string SetProtocolText(const std::string& text) {
        const rsn::ProtocolFileReading reading = rsn::ReadProtocolFile(text);
        if (!reading.protocol) {
            return reading.Message();
        }
        core_.SetProtocol(*reading.protocol, true);
        return {};
    }

    void SetCurrent(float current) { core_.SetCurrent(current); }
    void PlaceState(float v, float u) { core_.PlaceState(v, u); }
    // The neuron's rest (vr, 0), where the simulator starts a run unless told otherwise.
    void PlaceAtRest() { core_.PlaceState(core_.Model().vr, 0); }
    void SetLessonPage(const std::string& title, uint32_t page) {
        core_.SetLessonPage(title, page);
    }
    void ClearLessonPage() { core_.ClearLessonPage(); }

    // A run file's run: the next advance plays it from its start, its changes at their steps.
    std::string LoadRunFile(const std::string& text) {
        const rsn::RunFileReading reading = rsn::ReadRunFile(text);
        if (!reading.record) {
            return reading.Message();
        }
        if (core_.Running()) {
            core_.Stop();
        }
        core_.Arm(*reading.record);
        return {};
    }

    // Up to `steps` steps (a stopped run starts first, as Start does in the window); a played
    // run stops after its last step and a fault stops the run where it happens.
    val Advance(double steps) {
        samples_.Clear();
        if (!core_.Running()) {
            core_.Start();
        }
        const rsn::StepReport last = StepBatch(core_, static_cast<uint64_t>(std::max(0.0, steps)));
        std::optional<std::string> fault;
        const bool playedToEnd = last.playedToEnd;
        if (last.fault) {
            fault = rsn::ReportText(*last.fault);
        }
        if (last.fault || last.playedToEnd) {
            core_.Stop();
        }
        val result = val::object();
        result.set("v", TypedCopy("Float32Array", samples_.v));
        result.set("u", TypedCopy("Float32Array", samples_.u));
        result.set("current", TypedCopy("Float32Array", samples_.current));
        result.set("resetSteps", TypedCopy("Float64Array", samples_.resetSteps));
        result.set("steps", double(core_.Steps()));
        result.set("playedToEnd", playedToEnd);
        if (fault) {
            result.set("fault", *fault);
        }
        samples_.Clear();
        return result;
    }

    void Stop() {
        if (core_.Running()) {
            core_.Stop();
        }
    }

    val State() const {
        const rsn::NeuronModel& model = core_.Model();
        val state = val::object();
        state.set("v", model.LastV);
        state.set("u", model.LastU);
        state.set("current", core_.Current());
        state.set("steps", double(core_.Steps()));
        state.set("running", core_.Running());
        state.set("cell", std::string(rsn::PresetOf(model.cell).key));
        state.set("title", rsn::NeuronTitle(model));
        return state;
    }

    // The latest run as a run file, or an error when it has no steps.
    val RunFile() const {
        const rsn::RunRecord& record = core_.Recorder().Record();
        if (!core_.Recorder().HasRun() || record.steps == 0) {
            return Failure("the run has no steps yet");
        }
        val result = val::object();
        result.set("text", rsn::RunFileText(record));
        return result;
    }

    // The latest run as a Brian 2 script, or why it cannot be exported.
    val BrianScript() const {
        const rsn::RunRecord& record = core_.Recorder().Record();
        if (!core_.Recorder().HasRun() || record.steps == 0) {
            return Failure("the run has no steps yet");
        }
        if (const auto refusal = rsn::BrianExportRefusal(record)) {
            return Failure(*refusal);
        }
        val result = val::object();
        result.set("text", rsn::BrianScript(rsn::StartModel(record), record));
        return result;
    }

    // The tasks of a lesson's page (from 1) judged on the latest run replayed exactly.
    val CheckLesson(const std::string& lessonText, uint32_t page) const {
        const rsn::lesson::LessonReading reading = rsn::lesson::ReadLessonFile(lessonText);
        if (!reading.lesson) {
            return Failure(reading.Message());
        }
        if (page < 1 || page > reading.lesson->pages.size()) {
            return Failure("the lesson has no page " + std::to_string(page));
        }
        rsn::lesson::RunMeasures measures;
        try {
            measures = rsn::lesson::MeasureRun(core_.Recorder().Record());
        } catch (const rsn::Exception& error) {
            return Failure(rsn::ReportText(error.Message()));
        }
        val tasks = val::array();
        bool allMet = true;
        for (const rsn::lesson::Task& task : reading.lesson->pages[page - 1].tasks) {
            const rsn::lesson::Verdict verdict = rsn::lesson::Evaluate(task, measures);
            allMet = allMet && verdict.met;
            val entry = val::object();
            entry.set("text", task.text);
            entry.set("measure", rsn::lesson::MeasureName(task));
            entry.set("met", verdict.met);
            entry.set("figure", verdict.figure);
            tasks.call<void>("push", entry);
        }
        val result = val::object();
        result.set("page", page);
        result.set("tasks", tasks);
        result.set("allMet", allMet);
        return result;
    }

private:
    rsn::RunCore core_;
    SampleBuffer samples_;
};

// The share `share` of `shares` of a sweep (SweepControl): 0 of 1 is the whole.
rsn::dynamics::SweepControl ShareControl(int share, int shares) {
    rsn::dynamics::SweepControl control;
    control.threads = 1;
    control.share = share;
    control.shares = shares;
    return control;
}

// An f-I sweep's points as typed arrays, one entry a position.
val FiSweepObject(const std::vector<rsn::dynamics::FiPoint>& points) {
    std::vector<int32_t> position;
    std::vector<float> current;
    std::vector<double> resets, firstReset, secondReset, previousReset, lastReset;
    std::vector<double> initialRate, adaptedRate;
    std::vector<uint8_t> faulted;
    for (const rsn::dynamics::FiPoint& point : points) {
        position.push_back(point.position);
        current.push_back(point.current);
        resets.push_back(double(point.resets));
        firstReset.push_back(double(point.firstReset));
        secondReset.push_back(double(point.secondReset));
        previousReset.push_back(double(point.previousReset));
        lastReset.push_back(double(point.lastReset));
        initialRate.push_back(point.InitialRateHz());
        adaptedRate.push_back(point.AdaptedRateHz());
        faulted.push_back(point.faulted ? 1 : 0);
    }
    val result = val::object();
    result.set("position", TypedCopy("Int32Array", position));
    result.set("current", TypedCopy("Float32Array", current));
    result.set("resets", TypedCopy("Float64Array", resets));
    result.set("firstReset", TypedCopy("Float64Array", firstReset));
    result.set("secondReset", TypedCopy("Float64Array", secondReset));
    result.set("previousReset", TypedCopy("Float64Array", previousReset));
    result.set("lastReset", TypedCopy("Float64Array", lastReset));
    result.set("initialRateHz", TypedCopy("Float64Array", initialRate));
    result.set("adaptedRateHz", TypedCopy("Float64Array", adaptedRate));
    result.set("faulted", TypedCopy("Uint8Array", faulted));
    return result;
}

// The f-I sweep of a neuron over its class's slider range, each position from rest, on one
// thread: the native Sweep's numbers; of a share of the positions only, when asked.
val FiSweep(const val& description, double steps, int share, int shares) {
    const NeuronReading reading = ReadNeuron(description);
    if (!reading.neuron) {
        return Failure(reading.error);
    }
    rsn::SetUpFpu();
    return FiSweepObject(rsn::dynamics::Sweep(
        *reading.neuron, rsn::PresetOf(reading.neuron->cell).current,
        static_cast<uint64_t>(std::max(0.0, steps)), ShareControl(share, shares)));
}

const char* RestLossName(rsn::dynamics::RestLossKind kind) {
    switch (kind) {
    case rsn::dynamics::RestLossKind::SaddleNode:
        return "saddle-node";
    case rsn::dynamics::RestLossKind::Hopf:
        return "Andronov-Hopf";
    case rsn::dynamics::RestLossKind::None:
        break;
    }
    return "none";
}

// A bifurcation diagram as plain objects, its curves as typed arrays.
val BifurcationObject(const rsn::dynamics::BifurcationDiagram& diagram) {
    val pieces = val::array();
    for (const rsn::dynamics::BranchPiece& piece : diagram.pieces) {
        val entry = val::object();
        entry.set("kind", std::string(rsn::dynamics::KindName(piece.kind)));
        entry.set("v", TypedCopy("Float64Array", piece.v));
        entry.set("current", TypedCopy("Float64Array", piece.current));
        pieces.call<void>("push", entry);
    }
    val points = val::array();
    for (const rsn::dynamics::BifurcationPoint& point : diagram.points) {
        val entry = val::object();
        entry.set("kind", std::string(RestLossName(point.kind)));
        entry.set("v", point.v);
        entry.set("current", point.current);
        points.call<void>("push", entry);
    }
    val restLoss = val::object();
    restLoss.set("kind", std::string(RestLossName(diagram.restLoss.kind)));
    restLoss.set("v", diagram.restLoss.v);
    restLoss.set("current", diagram.restLoss.current);
    restLoss.set("restV", diagram.restLoss.restV);
    val spiking = val::array();
    for (const rsn::dynamics::SpikingSample& sample : diagram.spiking) {
        val entry = val::object();
        entry.set("position", sample.position);
        entry.set("current", sample.current);
        entry.set("vLow", sample.vLow);
        entry.set("vHigh", sample.vHigh);
        entry.set("resetU", TypedCopy("Float32Array", sample.resetU));
        entry.set("faulted", sample.faulted);
        spiking.call<void>("push", entry);
    }
    val result = val::object();
    result.set("currentLow", diagram.currentLow);
    result.set("currentHigh", diagram.currentHigh);
    result.set("pieces", pieces);
    result.set("points", points);
    result.set("restLoss", restLoss);
    result.set("spiking", spiking);
    result.set("verdict", std::string(rsn::dynamics::VerdictName(diagram.verdict)));
    result.set("reason", diagram.reason);
    return result;
}

// The bifurcation diagram over the class's slider range; the spiking regime (3000 steps at
// every slider position) only when asked, as it is the slow part, and of a share of the
// positions only, when asked.
val Bifurcation(const val& description, bool withSpiking, int share, int shares) {
    const NeuronReading reading = ReadNeuron(description);
    if (!reading.neuron) {
        return Failure(reading.error);
    }
    rsn::SetUpFpu();
    const rsn::SliderScale scale = rsn::PresetOf(reading.neuron->cell).current;
    return BifurcationObject(
        withSpiking
            ? rsn::dynamics::ComputeBifurcation(*reading.neuron, scale, ShareControl(share, shares))
            : rsn::dynamics::EquilibriumDiagram(*reading.neuron, scale));
}

// The f-I sweep (over 3000 steps) and the bifurcation diagram with its spiking regime from one
// pass of the slider's runs, {fi, bifurcation} as FiSweep and Bifurcation give them; of a
// share of the positions only, when asked.
val SliderSweeps(const val& description, int share, int shares) {
    const NeuronReading reading = ReadNeuron(description);
    if (!reading.neuron) {
        return Failure(reading.error);
    }
    rsn::SetUpFpu();
    const rsn::dynamics::SliderSweeps sweeps = rsn::dynamics::ComputeSliderSweeps(
        *reading.neuron, rsn::PresetOf(reading.neuron->cell).current, ShareControl(share, shares));
    val result = val::object();
    result.set("fi", FiSweepObject(sweeps.fi));
    result.set("bifurcation", BifurcationObject(sweeps.bifurcation));
    return result;
}

// The phase plane at one current over the rectangle `range` ({vLow, vHigh, uLow, uHigh}; the
// view's default range when not given): both nullclines at `samples` potentials, the equilibria
// and their kinds, and the step's direction on a columns x rows grid (row by row, lowest u first).
val PhasePlane(const val& description, double current, const val& range, int samples, int columns,
               int rows) {
    const NeuronReading reading = ReadNeuron(description);
    if (!reading.neuron) {
        return Failure(reading.error);
    }
    const rsn::NeuronModel& neuron = *reading.neuron;
    rsn::dynamics::PlaneRange plane = rsn::dynamics::DefaultPlaneRange(neuron);
    if (!range.isUndefined() && !range.isNull()) {
        plane = {range["vLow"].as<double>(), range["vHigh"].as<double>(),
                 range["uLow"].as<double>(), range["uHigh"].as<double>()};
    }
    samples = std::max(samples, 2);
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    std::vector<double> v, vNullcline, uNullcline;
    for (int i = 0; i < samples; ++i) {
        const double at = plane.vLow + (plane.vHigh - plane.vLow) * i / (samples - 1);
        v.push_back(at);
        vNullcline.push_back(rsn::dynamics::VNullcline(neuron, at, current));
        uNullcline.push_back(rsn::dynamics::UNullcline(neuron, at));
    }
    val equilibria = val::array();
    for (const rsn::dynamics::Equilibrium& equilibrium :
         rsn::dynamics::Equilibria(neuron, current)) {
        val entry = val::object();
        entry.set("v", equilibrium.v);
        entry.set("u", equilibrium.u);
        entry.set("kind", std::string(rsn::dynamics::KindName(equilibrium.kind)));
        entry.set("stable", rsn::dynamics::Stable(equilibrium.kind));
        equilibria.call<void>("push", entry);
    }
    std::vector<double> fieldV, fieldU, dv, du;
    for (int row = 0; row < rows; ++row) {
        const double u = rows == 1 ? (plane.uLow + plane.uHigh) / 2
                                   : plane.uLow + (plane.uHigh - plane.uLow) * row / (rows - 1);
        for (int column = 0; column < columns; ++column) {
            const double at =
                columns == 1 ? (plane.vLow + plane.vHigh) / 2
                             : plane.vLow + (plane.vHigh - plane.vLow) * column / (columns - 1);
            const rsn::dynamics::Direction direction =
                rsn::dynamics::StepDirection(neuron, at, u, current);
            fieldV.push_back(at);
            fieldU.push_back(u);
            dv.push_back(direction.dv);
            du.push_back(direction.du);
        }
    }
    val rangeOut = val::object();
    rangeOut.set("vLow", plane.vLow);
    rangeOut.set("vHigh", plane.vHigh);
    rangeOut.set("uLow", plane.uLow);
    rangeOut.set("uHigh", plane.uHigh);
    val result = val::object();
    result.set("range", rangeOut);
    result.set("v", TypedCopy("Float64Array", v));
    result.set("vNullcline", TypedCopy("Float64Array", vNullcline));
    result.set("uNullcline", TypedCopy("Float64Array", uNullcline));
    result.set("equilibria", equilibria);
    result.set("fieldV", TypedCopy("Float64Array", fieldV));
    result.set("fieldU", TypedCopy("Float64Array", fieldU));
    result.set("fieldDv", TypedCopy("Float64Array", dv));
    result.set("fieldDu", TypedCopy("Float64Array", du));
    result.set("saddleNodeCurrent", rsn::dynamics::SaddleNodeCurrent(neuron));
    result.set("restLossCurrent", rsn::dynamics::RestLossCurrent(neuron));
    return result;
}

val Optional(const std::optional<float>& value) {
    return value ? val(*value) : val::null();
}

val Optional(const std::optional<double>& value) {
    return value ? val(*value) : val::null();
}

val StringArray(const std::vector<std::string>& texts) {
    val array = val::array();
    for (const std::string& text : texts) {
        array.call<void>("push", text);
    }
    return array;
}

// A lesson file's pages as a page shows them, or the line and reason it was refused.
val ReadLesson(const std::string& text) {
    const rsn::lesson::LessonReading reading = rsn::lesson::ReadLessonFile(text);
    if (!reading.lesson) {
        return Failure(reading.Message());
    }
    val pages = val::array();
    for (const rsn::lesson::Page& page : reading.lesson->pages) {
        val setup = val::object();
        setup.set("cell", std::string(rsn::PresetOf(page.setup.neuron.cell).key));
        setup.set("edited", rsn::Edited(page.setup.neuron));
        val params = val::object();
        for (const rsn::ParameterInfo& parameter : rsn::AllParameters()) {
            if (rsn::Uses(page.setup.neuron, parameter)) {
                params.set(std::string(parameter.name), page.setup.neuron.*parameter.field);
            }
        }
        setup.set("params", params);
        setup.set("current", Optional(page.setup.current));
        setup.set("rangeLow", Optional(page.setup.rangeLow));
        setup.set("rangeHigh", Optional(page.setup.rangeHigh));
        setup.set("protocolText", rsn::ProtocolFileText(page.setup.protocol));
        setup.set("views", StringArray(page.setup.views));
        setup.set("locked", StringArray(page.setup.locked));
        val tasks = val::array();
        for (const rsn::lesson::Task& task : page.tasks) {
            val entry = val::object();
            entry.set("text", task.text);
            entry.set("measure", rsn::lesson::MeasureName(task));
            tasks.call<void>("push", entry);
        }
        val entry = val::object();
        entry.set("title", page.title);
        entry.set("text", StringArray(page.text));
        entry.set("setup", setup);
        entry.set("tasks", tasks);
        if (page.question) {
            val question = val::object();
            question.set("text", page.question->text);
            question.set("choices", StringArray(page.question->choices));
            question.set("hint", page.question->hint);
            // What answers it, so that a page can say whether an answer is right.
            val correct = val::array();
            for (const size_t index : page.question->correct) {
                correct.call<void>("push", double(index));
            }
            question.set("correct", correct);
            question.set("number", Optional(page.question->number));
            question.set("tolerance", page.question->tolerance);
            entry.set("question", question);
        }
        pages.call<void>("push", entry);
    }
    val result = val::object();
    result.set("title", reading.lesson->title);
    result.set("pages", pages);
    return result;
}

// rsneuron-sim with these arguments, in the module's current folder: its exit code. Its output
// goes to the module's stdout and stderr, flushed before it returns.
int RunSimulator(const val& args) {
    std::vector<std::string> words = emscripten::vecFromJSArray<std::string>(args);
    words.insert(words.begin(), "rsneuron-sim");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int code = 0;
    try {
        code = RsneuronSimMain(int(words.size()), argv.data());
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "rsneuron-sim: %s\n", error.what());
        code = 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

} // namespace

EMSCRIPTEN_BINDINGS(rsneuron_core) {
    emscripten::class_<CoreRun>("Run")
        .constructor<>()
        .function("setNeuron", &CoreRun::SetNeuron)
        .function("setProtocolText", &CoreRun::SetProtocolText)
        .function("setCurrent", &CoreRun::SetCurrent)
        .function("placeState", &CoreRun::PlaceState)
        .function("placeAtRest", &CoreRun::PlaceAtRest)
        .function("setLessonPage", &CoreRun::SetLessonPage)
        .function("clearLessonPage", &CoreRun::ClearLessonPage)
        .function("loadRunFile", &CoreRun::LoadRunFile)
        .function("advance", &CoreRun::Advance)
        .function("stop", &CoreRun::Stop)
        .function("state", &CoreRun::State)
        .function("runFile", &CoreRun::RunFile)
        .function("brianScript", &CoreRun::BrianScript)
        .function("checkLesson", &CoreRun::CheckLesson);
    emscripten::function("fiSweep", &FiSweep);
    emscripten::function("bifurcation", &Bifurcation);
    emscripten::function("sliderSweeps", &SliderSweeps);
    emscripten::function("phasePlane", &PhasePlane);
    emscripten::function("readLesson", &ReadLesson);
    emscripten::function("runSimulator", &RunSimulator);
}
