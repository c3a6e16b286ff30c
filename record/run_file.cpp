/*
 * Writes a run's record as lines of text and reads such text back strictly. RunFileText picks one
 * of three headers by what the record holds. RunFileReader goes line by line: ReadLine handles
 * comments, headers and the lesson, and passes the rest to ReadSegment or ReadRecord, which finds
 * the kind's method in a table. These methods share the record being built, the neuron whose
 * parameters are still arriving and the place where segments go, so earlier lines decide what a
 * line may do. The first refusal ends the reading with a line and a reason, and no record.
 */
#include "run_file.h"

#include "float_text.h"
#include "record_text.h"
#include "segment_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

namespace rsn {

namespace {

// Reads the fields of one line, or says why not.
class LineReader {
public:
    // Holds a reference to the caller's reason, which must outlive the reader; a failed read
    // writes there and returns nothing, a successful one leaves it alone.
    explicit LineReader(std::string& reason) : reason_(reason) {}

    std::optional<uint64_t> Step(std::string_view text, const char* what) {
        uint64_t value = 0;
        const char* last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(text.data(), last, value);
        // The first character must be a digit, so a sign or a space is refused; leading zeros
        // pass, and "007" is 7. The range check after it also turns away 0, since steps count from
        // 1.
        const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
        if (!digits || ec != std::errc() || end != last || value < 1 || value > kMaxRunSteps) {
            reason_ = std::string(what) + " " + QuotedField(text) +
                      " is not a whole number from 1 to " + std::to_string(kMaxRunSteps);
            return std::nullopt;
        }
        return value;
    }

    std::optional<float> Value(std::string_view text, const char* what) {
        const FloatReading reading = ReadFloat(text);
        if (!reading.value) {
            reason_ = std::string(what) + " " + QuotedField(text) + " " + WhyNotRead(reading.error);
        }
        return reading.value;
    }

private:
    std::string& reason_;
};

// Indexed by the numeric value of Recovery, in both directions, so the names must stand in the
// order of its enumerators. The refusal in ReadNeuron spells out the same names and has to change
// with them.
constexpr std::string_view kRecoveryNames[] = {"linear", "cubic", "switching"};

std::string_view RecoveryName(Recovery recovery) {
    return kRecoveryNames[static_cast<size_t>(recovery)];
}

std::optional<Recovery> RecoveryByName(std::string_view name) {
    for (size_t i = 0; i < std::size(kRecoveryNames); ++i) {
        if (kRecoveryNames[i] == name) {
            return static_cast<Recovery>(i);
        }
    }
    return std::nullopt;
}

// "rs, ib, ch, lts, fs, tc or rtn"
std::string PresetKeys() {
    std::string keys;
    const auto presets = CellPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        // Nothing before the first key, " or " before the last and a comma between the others:
        // three keys a, b and c give "a, b or c".
        keys += i == 0 ? "" : i + 1 == presets.size() ? " or " : ", ";
        keys += presets[i].key;
    }
    return keys;
}

// Writes a value for each entry of AllParameters(), even one equal to the preset's, because
// CloseNeuron refuses a neuron with a parameter missing. The substeps get no line of their own
// here: the reader derives them from tau.
void AppendNeuron(std::string& text, uint64_t step, const NeuronModel& neuron) {
    text += "neuron,";
    AppendInteger(text, step);
    text += ',';
    text += PresetOf(neuron.cell).key;
    text += ',';
    text += RecoveryName(neuron.recovery);
    text += '\n';
    for (const ParameterInfo& parameter : AllParameters()) {
        text += "parameter,";
        text += parameter.name;
        text += ',';
        // An infinite uMax comes out as "inf", the one such value that ReadParameter takes back.
        AppendFloat(text, neuron.*parameter.field);
        text += '\n';
    }
}

// Where a record's kind comes within a step, and its name.
int Rank(RunEvent::Kind kind) {
    return static_cast<int>(kind);
}
const char* KindName(RunEvent::Kind kind) {
    return kind == RunEvent::Kind::Neuron     ? "neuron"
           : kind == RunEvent::Kind::Protocol ? "protocol"
           : kind == RunEvent::Kind::State    ? "state"
                                              : "current";
}

// The comma is part of the prefix, so a line beginning with a longer word, such as "lessons,1",
// does not match.
constexpr std::string_view kLessonRecord = "lesson,";

void AppendSegments(std::string& text, const Protocol& protocol) {
    for (const Segment& segment : protocol.segments) {
        text += SegmentRecord(segment);
        text += '\n';
    }
}

} // namespace

std::string RunFileText(const RunRecord& record) {
    // A record with a lesson is not plain even if its neuron and protocol are, since the reader
    // demands a neuron record after the lesson page.
    const bool plain = record.PlainRs() && !record.lesson;
    std::string text(record.lesson ? kRunFileHeaderWithLesson
                     : plain       ? kRunFileHeader
                                   : kRunFileHeaderWithNeuron);
    text += '\n';
    if (record.lesson) {
        text += "lesson,";
        AppendInteger(text, record.lesson->page);
        text += ',';
        // The title is the last field and goes in as it is: commas in it survive, because
        // ReadLesson splits only at the first comma after the page.
        text += record.lesson->title;
        text += '\n';
    }
    if (!plain) {
        // The start neuron and its protocol are not among the events. They come first, at step 1,
        // with the segments directly after the parameters, which is the one place where the reader
        // assigns segments to the run's own protocol.
        AppendNeuron(text, 1, record.neuron);
        AppendSegments(text, record.protocol);
    }
    // Events are written in the order they are held, without sorting. To be read back they must
    // already be in step order and, within a step, in the order of their kinds.
    for (const RunEvent& event : record.events) {
        if (event.kind == RunEvent::Kind::Neuron) {
            // The event holds only an index into neuronChanges; at() throws if the record has no
            // such entry. Protocol events work the same way with protocolChanges.
            AppendNeuron(text, event.step, record.neuronChanges.at(event.neuron));
            continue;
        }
        if (event.kind == RunEvent::Kind::Protocol) {
            text += "protocol,";
            AppendInteger(text, event.step);
            text += '\n';
            AppendSegments(text, record.protocolChanges.at(event.protocol));
            continue;
        }
        text += event.kind == RunEvent::Kind::State ? "state," : "current,";
        AppendInteger(text, event.step);
        text += ',';
        AppendFloat(text, event.a);
        // A state record carries two values (state,1,v,u), a current record one (current,1,I).
        if (event.kind == RunEvent::Kind::State) {
            text += ',';
            AppendFloat(text, event.b);
        }
        text += '\n';
    }
    text += "end,";
    AppendInteger(text, record.steps);
    text += '\n';
    return text;
}

std::string RunFileReading::Message() const {
    return "line " + std::to_string(line) + ": " + reason;
}

namespace {

// Reads a run file line by line: one method per kind of record, each checking what that kind
// needs of its fields and of the records before it. A refusal sets the reading's line and reason
// and returns false.
class RunFileReader {
public:
    RunFileReading Read(std::string_view text);

private:
    using Fields = std::span<const std::string_view>;
    // A record kind other than a segment: its name, its fields (with the kind), whether it needs
    // the header of version 2 or 3, and how it is read.
    struct RecordKind {
        std::string_view name;
        size_t fields;
        bool needsNeuronHeader;
        bool (RunFileReader::*read)(Fields fields);
    };
    static const std::array<RecordKind, 6> kRecordKinds;

    // The neuron whose parameter lines are being read: its line, its model so far, and which
    // parameters it has been given (by their place in AllParameters()).
    struct OpenNeuron {
        uint64_t line;
        NeuronModel model;
        std::vector<bool> given;
        // Points into record_, at its start neuron or at the newest entry of neuronChanges. It
        // stays valid because StepOf closes the open neuron before ReadNeuron can append another
        // entry.
        NeuronModel* into; // the record's neuron it becomes
    };

    bool Refuse(uint64_t line, std::string reason = {});
    std::string NoHeader() const;
    std::string NeuronAfterHeader() const;
    std::string LessonAfterHeader() const;
    bool CloseNeuron();

    bool ReadLine(std::string_view line);
    bool ReadLesson(std::string_view line);
    bool ReadSegment(Fields fields);
    bool ReadRecord(std::string_view line, Fields fields);
    bool ReadParameter(Fields fields);
    bool ReadEnd(Fields fields);
    bool ReadNeuron(Fields fields);
    bool ReadProtocol(Fields fields);
    bool ReadState(Fields fields);
    bool ReadCurrent(Fields fields);
    // The step of a record that starts a step's event (or the end), after closing the open
    // neuron: segments follow no such record.
    std::optional<uint64_t> StepOf(Fields fields, const char* what);
    // The event in its place: a run's first records, and the order within a step.
    bool Place(RunEvent::Kind kind, uint64_t step);
    void Placed(RunEvent::Kind kind, uint64_t step);

    RunFileReading result_;
    RunRecord record_;
    // Writes its reasons straight into result_.reason, so result_ has to be declared before it.
    // The reference also ties the object to its place: a copied reader would write into the
    // original's reason.
    LineReader read_{result_.reason};
    // 0 until a header is read, then 1 for the plain header, 2 for the one with a neuron and 3 for
    // the one with a lesson.
    int version_ = 0;
    uint64_t headerLine_ = 0;
    uint64_t lineNumber_ = 0;
    bool ended_ = false;
    // The line of the latest record accepted by Place, so that ReadEnd can point at a record
    // beyond the end instead of at the end record.
    uint64_t lastStepLine_ = 0;
    // The latest record's step and kind (the start neuron's included), for the order within a step.
    uint64_t lastStep_ = 0;
    std::optional<RunEvent::Kind> lastKind_;
    std::optional<OpenNeuron> open_;
    // Where segment records go: the run's protocol right after its start neuron, or that of the
    // latest protocol record; none after any other record.
    Protocol* segmentsTo_ = nullptr;
    std::span<const ParameterInfo> parameters_ = AllParameters();
};

// The counts include the kind itself, so state,1,v,u has 4. Lesson and segment lines have no entry
// because ReadLine sends them elsewhere before this table is consulted.
const std::array<RunFileReader::RecordKind, 6> RunFileReader::kRecordKinds{{
    {"state", 4, false, &RunFileReader::ReadState},
    {"current", 3, false, &RunFileReader::ReadCurrent},
    {"end", 2, false, &RunFileReader::ReadEnd},
    {"neuron", 4, true, &RunFileReader::ReadNeuron},
    {"parameter", 3, true, &RunFileReader::ReadParameter},
    {"protocol", 2, true, &RunFileReader::ReadProtocol},
}};

// Without a reason it keeps the one that read_ has just written into the result. The line is a
// parameter because the fault may lie earlier than the current line, at the header or at an open
// neuron. It returns false so that a method can refuse and leave in one statement.
bool RunFileReader::Refuse(uint64_t line, std::string reason) {
    result_.line = line;
    if (!reason.empty()) {
        result_.reason = std::move(reason);
    }
    return false;
}

std::string RunFileReader::NoHeader() const {
    return "the file does not begin with the header '" + std::string(kRunFileHeader) + "', '" +
           std::string(kRunFileHeaderWithNeuron) + "' or '" +
           std::string(kRunFileHeaderWithLesson) + "'";
}

std::string RunFileReader::NeuronAfterHeader() const {
    return "the header '" +
           std::string(version_ == 3 ? kRunFileHeaderWithLesson : kRunFileHeaderWithNeuron) +
           "' must be followed by the run's neuron at step 1 (neuron,1,KEY,FORM)" +
           (version_ == 3 ? " after its lesson page" : "");
}

std::string RunFileReader::LessonAfterHeader() const {
    return "the header '" + std::string(kRunFileHeaderWithLesson) +
           "' must be followed by the run's lesson page (lesson,PAGE,TITLE)";
}

// Closes the open neuron: every parameter given, and the whole a neuron that can work.
bool RunFileReader::CloseNeuron() {
    if (!open_) {
        return true;
    }
    // The model starts from a preset, so a missing parameter would otherwise silently take the
    // preset's value.
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (!open_->given[i]) {
            return Refuse(open_->line, "the neuron has no value for " +
                                           std::string(parameters_[i].name) +
                                           " (every parameter is given)");
        }
    }
    // The substeps follow from tau, so they are set once all parameters are in and before Refusal
    // judges the whole model.
    open_->model.substeps = SubstepsFor(open_->model.tau);
    if (const auto refusal = Refusal(open_->model)) {
        return Refuse(open_->line, "the neuron cannot work: " + *refusal);
    }
    *open_->into = open_->model;
    open_.reset();
    return true;
}

// Serves one text per reader, since nothing resets the members. Lines count from 1, comments
// included. A final newline adds no empty line after it, and a last line without one is still
// read: "a\nb" and "a\nb\n" both have two lines.
RunFileReading RunFileReader::Read(std::string_view text) {
    while (!text.empty()) {
        ++lineNumber_;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!ReadLine(line)) {
            return result_;
        }
    }
    // These checks catch a text that stops too early, from the most basic omission to the least. A
    // file cut off among the parameters is therefore refused for its incomplete neuron, not for
    // its missing end record. An empty text, or one of comments alone, is refused at the line
    // after its last.
    if (version_ == 0) {
        Refuse(lineNumber_ + 1, NoHeader());
        return result_;
    }
    if (version_ == 3 && !record_.lesson) {
        Refuse(headerLine_, LessonAfterHeader());
        return result_;
    }
    if (version_ >= 2 && lastKind_ == std::nullopt) {
        Refuse(headerLine_, NeuronAfterHeader());
        return result_;
    }
    if (!CloseNeuron()) {
        return result_;
    }
    if (!ended_) {
        Refuse(lineNumber_ + 1, "the file ends without its end record (end,N)");
        return result_;
    }
    // The record is handed over only here, so a refused file never yields a partly filled one. The
    // move leaves record_ spent.
    result_.record = std::move(record_);
    return result_;
}

bool RunFileReader::ReadLine(std::string_view line) {
    // Comments are skipped before any other check, so they may stand before the header, among
    // parameters and after the end. Blank lines are not skipped; they go on and are refused.
    if (!line.empty() && line.front() == '#') {
        return true;
    }
    if (line == kRunFileHeader || line == kRunFileHeaderWithNeuron ||
        line == kRunFileHeaderWithLesson) {
        // Checked ahead of ended_, so a header after the end record is reported as a second
        // header.
        if (version_ != 0) {
            return Refuse(lineNumber_, "a second header");
        }
        version_ = line == kRunFileHeader ? 1 : line == kRunFileHeaderWithNeuron ? 2 : 3;
        headerLine_ = lineNumber_;
        return true;
    }
    if (version_ == 0) {
        return Refuse(lineNumber_, NoHeader());
    }
    // Recognised before the line is split into fields, because the title may itself hold commas.
    if (line.substr(0, kLessonRecord.size()) == kLessonRecord) {
        return ReadLesson(line);
    }
    if (version_ == 3 && !record_.lesson) {
        return Refuse(headerLine_, LessonAfterHeader());
    }
    if (ended_) {
        return Refuse(lineNumber_, "a record after the end");
    }
    // An empty line still gives one empty field, so front() is valid here and in ReadRecord.
    const std::vector<std::string_view> fields = RecordFields(line);
    if (IsSegmentRecord(fields.front())) {
        return ReadSegment(fields);
    }
    return ReadRecord(line, fields);
}

// The lesson page: in version 3 right after the header, in no other place.
bool RunFileReader::ReadLesson(std::string_view line) {
    if (version_ != 3) {
        return Refuse(lineNumber_, "a lesson record needs the header '" +
                                       std::string(kRunFileHeaderWithLesson) + "'");
    }
    if (record_.lesson || lastKind_) {
        return Refuse(lineNumber_, "the lesson record comes once, right after the header");
    }
    std::string_view rest = line.substr(kLessonRecord.size());
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return Refuse(lineNumber_, "lesson needs a page and the lesson's title");
    }
    const std::string_view pageText = rest.substr(0, comma);
    uint32_t page = 0;
    const auto [end, ec] =
        std::from_chars(pageText.data(), pageText.data() + pageText.size(), page);
    // from_chars fails on a page above 4294967295, the largest uint32_t, so such a page is refused
    // and not wrapped round.
    if (pageText.empty() || pageText.front() < '0' || pageText.front() > '9' || ec != std::errc() ||
        end != pageText.data() + pageText.size() || page == 0) {
        return Refuse(lineNumber_,
                      "the page " + QuotedField(pageText) + " is not a whole number from 1");
    }
    rest.remove_prefix(comma + 1);
    if (rest.empty()) {
        return Refuse(lineNumber_, "the lesson's title is empty");
    }
    // Everything after the first comma is the title: "lesson,3,Spikes, bursts" gives page 3 and
    // "Spikes, bursts".
    record_.lesson = LessonPage{page, std::string(rest)};
    return true;
}

bool RunFileReader::ReadSegment(Fields fields) {
    if (version_ == 1) {
        return Refuse(lineNumber_, "a " + std::string(fields.front()) +
                                       " record needs the header '" +
                                       std::string(kRunFileHeaderWithNeuron) + "'");
    }
    if (lastKind_ == std::nullopt) {
        return Refuse(headerLine_, NeuronAfterHeader());
    }
    // Null after a state, a current or a later neuron, because StepOf clears it and only the start
    // neuron and protocol records set it again.
    if (segmentsTo_ == nullptr) {
        return Refuse(lineNumber_, "a segment belongs to the run's start (right after its "
                                   "neuron at step 1) or to a protocol record");
    }
    // The first segment after the start neuron ends its parameters; a parameter line after that
    // finds no open neuron and is refused. Further segments find nothing left to close.
    if (!CloseNeuron()) {
        return false;
    }
    SegmentReading segment = ReadSegmentRecord(fields);
    if (!segment.segment) {
        return Refuse(lineNumber_, std::move(segment.reason));
    }
    segmentsTo_->segments.push_back(*segment.segment);
    return true;
}

// What every record but a segment needs before its own fields are read: a known kind, the
// header its kind needs, the run's neuron first, and its number of fields.
bool RunFileReader::ReadRecord(std::string_view line, Fields fields) {
    const std::string_view name = fields.front();
    const auto kind = std::find_if(kRecordKinds.begin(), kRecordKinds.end(),
                                   [name](const RecordKind& k) { return k.name == name; });
    // Tested before the failed lookup is reported, so that a blank line gets its own message and
    // not a quoted empty field.
    if (line.empty()) {
        return Refuse(lineNumber_, "an empty line");
    }
    if (kind == kRecordKinds.end()) {
        return Refuse(lineNumber_, QuotedField(line) + " is not a record (" +
                                       (version_ == 1 ? "state, current or end"
                                                      : "neuron, parameter, protocol, a segment, "
                                                        "state, current or end") +
                                       ")");
    }
    if (kind->needsNeuronHeader && version_ == 1) {
        return Refuse(lineNumber_, "a " + std::string(name) + " record needs the header '" +
                                       std::string(kRunFileHeaderWithNeuron) + "'");
    }
    // Refused at the header's line, since what is wrong is what should have followed it.
    if (version_ >= 2 && lastKind_ == std::nullopt && name != "neuron") {
        return Refuse(headerLine_, NeuronAfterHeader());
    }
    // The methods index their fields without checking, so the count must be exact before the call.
    // The message leaves out the kind: state,1,-65 "needs 3 values, not 2".
    if (fields.size() != kind->fields) {
        return Refuse(lineNumber_, std::string(name) + " needs " +
                                       std::to_string(kind->fields - 1) + " values, not " +
                                       std::to_string(fields.size() - 1));
    }
    return (this->*kind->read)(fields);
}

bool RunFileReader::ReadParameter(Fields fields) {
    if (!open_) {
        return Refuse(lineNumber_, "a parameter belongs right after its neuron record");
    }
    const ParameterInfo* parameter = ParameterByName(fields[1]);
    if (parameter == nullptr) {
        return Refuse(lineNumber_, "no parameter named " + QuotedField(fields[1]));
    }
    // The subtraction gives a place in the table only if ParameterByName returns an element of the
    // array that AllParameters() spans.
    const size_t index = static_cast<size_t>(parameter - parameters_.data());
    if (open_->given[index]) {
        return Refuse(lineNumber_, "a second value for " + std::string(parameter->name) +
                                       " in the neuron of line " + std::to_string(open_->line));
    }
    // A terminated copy that lives through the call to Value, which takes a const char*.
    const std::string name(parameter->name);
    // No cap on u: the one value that is not finite.
    const bool noCap = parameter->field == &NeuronModel::uMax && fields[2] == "inf";
    const auto value = noCap ? std::optional<float>(std::numeric_limits<float>::infinity())
                             : read_.Value(fields[2], name.c_str());
    if (!value) {
        return Refuse(lineNumber_);
    }
    // Changes only the open copy; the record gets the model when CloseNeuron has accepted all of
    // it.
    open_->model.*parameter->field = *value;
    open_->given[index] = true;
    return true;
}

std::optional<uint64_t> RunFileReader::StepOf(Fields fields, const char* what) {
    if (!CloseNeuron()) {
        return std::nullopt;
    }
    // Ends the run of segments whatever the record is; ReadNeuron and ReadProtocol set the target
    // again afterwards. Clearing it before protocolChanges grows also means that no pointer to an
    // older entry is kept.
    segmentsTo_ = nullptr;
    const auto step = read_.Step(fields[1], what);
    if (!step) {
        Refuse(lineNumber_);
    }
    return step;
}

bool RunFileReader::ReadEnd(Fields fields) {
    const auto steps = StepOf(fields, "the number of steps");
    if (!steps) {
        return false;
    }
    // Place lets the first two events be only the state and the current of step 1, so two events
    // mean that both are there. The start neuron is not counted, as it is no event.
    if (record_.events.size() < 2) {
        return Refuse(lineNumber_, "the end before the run's state and current at step 1");
    }
    // Steps never go back, so the latest one is the largest. A record at the last step itself is
    // allowed: with end,100 a state at step 100 passes and one at 101 is refused.
    if (lastStep_ > *steps) {
        return Refuse(lastStepLine_, "step " + std::to_string(lastStep_) + " is beyond the end (" +
                                         std::to_string(*steps) + " steps)");
    }
    record_.steps = *steps;
    ended_ = true;
    return true;
}

// Only checks and changes nothing; the caller adds its event and then calls Placed. Between two
// records the step must grow, or stay the same while the kind's rank rises, so each kind appears
// at most once in a step.
bool RunFileReader::Place(RunEvent::Kind kind, uint64_t step) {
    // The start neuron comes before the state of step 1, so the two rules on a run's first events
    // do not apply to it.
    const bool startNeuron = kind == RunEvent::Kind::Neuron && lastKind_ == std::nullopt;
    if (!startNeuron) {
        if (record_.events.empty() && !(kind == RunEvent::Kind::State && step == 1)) {
            return Refuse(lineNumber_, "a run begins with its state at step 1 (state,1,v,u)");
        }
        if (record_.events.size() == 1 && !(kind == RunEvent::Kind::Current && step == 1)) {
            return Refuse(lineNumber_, "a run gives its current at step 1 (current,1,I)");
        }
    }
    if (lastKind_) {
        if (step < lastStep_) {
            return Refuse(lineNumber_, "step " + std::to_string(step) + " comes after step " +
                                           std::to_string(lastStep_));
        }
        if (step == lastStep_ && *lastKind_ == kind) {
            return Refuse(lineNumber_, "a second " + std::string(KindName(kind)) + " at step " +
                                           std::to_string(step));
        }
        if (step == lastStep_ && Rank(kind) < Rank(*lastKind_)) {
            return Refuse(lineNumber_, "the " + std::string(KindName(kind)) + " of step " +
                                           std::to_string(step) + " comes after its " +
                                           KindName(*lastKind_));
        }
    }
    return true;
}

void RunFileReader::Placed(RunEvent::Kind kind, uint64_t step) {
    lastStep_ = step;
    lastKind_ = kind;
    lastStepLine_ = lineNumber_;
}

bool RunFileReader::ReadNeuron(Fields fields) {
    const auto step = StepOf(fields, "the step");
    if (!step) {
        return false;
    }
    const std::optional<CellClass> cell = CellByKey(fields[2]);
    if (!cell) {
        return Refuse(lineNumber_,
                      QuotedField(fields[2]) + " is not a neuron's class (" + PresetKeys() + ")");
    }
    const std::optional<Recovery> recovery = RecoveryByName(fields[3]);
    if (!recovery) {
        return Refuse(lineNumber_, QuotedField(fields[3]) +
                                       " is not a recovery form (linear, cubic or switching)");
    }
    // Taken before Placed, which sets lastKind_ and would make the start neuron look like a later
    // change.
    const bool startNeuron = lastKind_ == std::nullopt;
    if (startNeuron && *step != 1) {
        return Refuse(headerLine_, NeuronAfterHeader());
    }
    if (!Place(RunEvent::Kind::Neuron, *step)) {
        return false;
    }
    NeuronModel* into = &record_.neuron;
    if (!startNeuron) {
        // The index is the size before the new entry is appended, so the first change gets 0. The
        // event goes in now, while its neuron is filled in later through `into`, when CloseNeuron
        // accepts the parameters.
        record_.events.push_back(
            RunEvent::Neuron(*step, static_cast<uint32_t>(record_.neuronChanges.size())));
        into = &record_.neuronChanges.emplace_back();
    }
    // The preset supplies the class and whatever AllParameters() does not cover; the listed
    // parameters must all be overwritten by the lines that follow.
    NeuronModel model = PresetNeuron(*cell);
    model.recovery = *recovery;
    open_ = OpenNeuron{lineNumber_, model, std::vector<bool>(parameters_.size()), into};
    // Only the start neuron opens a place for segments; after a later neuron a changed protocol
    // needs its own protocol record.
    if (startNeuron) {
        segmentsTo_ = &record_.protocol;
    }
    Placed(RunEvent::Kind::Neuron, *step);
    return true;
}

bool RunFileReader::ReadProtocol(Fields fields) {
    const auto step = StepOf(fields, "the step");
    if (!step) {
        return false;
    }
    if (*step == 1) {
        return Refuse(lineNumber_, "a protocol record changes the protocol from step 2 on: the "
                                   "run's protocol at step 1 follows its neuron");
    }
    if (!Place(RunEvent::Kind::Protocol, *step)) {
        return false;
    }
    record_.events.push_back(
        RunEvent::Protocol(*step, static_cast<uint32_t>(record_.protocolChanges.size())));
    // The new protocol starts empty and takes the segments that follow; with none after it, it
    // stays empty.
    segmentsTo_ = &record_.protocolChanges.emplace_back();
    Placed(RunEvent::Kind::Protocol, *step);
    return true;
}

bool RunFileReader::ReadState(Fields fields) {
    const auto step = StepOf(fields, "the step");
    if (!step) {
        return false;
    }
    const auto v = read_.Value(fields[2], "v");
    if (!v) {
        return Refuse(lineNumber_);
    }
    const auto u = read_.Value(fields[3], "u");
    if (!u) {
        return Refuse(lineNumber_);
    }
    // The values are read before the place is checked, so a line with both a bad number and a
    // wrong step is refused for the number.
    if (!Place(RunEvent::Kind::State, *step)) {
        return false;
    }
    record_.events.push_back(RunEvent::State(*step, *v, *u));
    Placed(RunEvent::Kind::State, *step);
    return true;
}

bool RunFileReader::ReadCurrent(Fields fields) {
    const auto step = StepOf(fields, "the step");
    if (!step) {
        return false;
    }
    const auto current = read_.Value(fields[2], "I");
    if (!current) {
        return Refuse(lineNumber_);
    }
    if (!Place(RunEvent::Kind::Current, *step)) {
        return false;
    }
    record_.events.push_back(RunEvent::Current(*step, *current));
    Placed(RunEvent::Kind::Current, *step);
    return true;
}

} // namespace

RunFileReading ReadRunFile(std::string_view text) {
    // A fresh reader for each text, as its members carry over from line to line.
    return RunFileReader().Read(text);
}

} // namespace rsn
