/*
 * Turns a recorded run into run-file text and such text back into a record. Writing puts out the
 * header, the lesson, the start neuron with its protocol, then the events in stored order,
 * fetching changed neurons and protocols by the index their event holds. Reading is a single pass
 * that fills a record line by line. A neuron stays open over its parameter lines and is checked
 * and stored once a record of another kind, or the end of the text, closes it. The first refusal
 * stops the pass, and the partly filled record is not handed out.
 */
#include "run_file.h"

#include "float_text.h"
#include "record_text.h"
#include "segment_text.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <vector>

namespace rsn {

namespace {

// Reads the fields of one line, or says why not.
class LineReader {
public:
    explicit LineReader(std::string& reason) : reason_(reason) {}

    // Leaves its reason behind on failure, so the caller refuses with the line number alone; what
    // names the value in that reason.
    std::optional<uint64_t> Step(std::string_view text, const char* what) {
        uint64_t value = 0;
        const char* last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(text.data(), last, value);
        const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
        // from_chars stops at the first character that is no digit: for "12x" end points at the x,
        // not at last, so the field is refused. A number too large for 64 bits sets ec instead.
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
    // Refers to the reading's own reason, so what a failed read writes here is already in the
    // result that is returned.
    std::string& reason_;
};

// The order must be that of Recovery's enumerators: both lookups below turn an index into an
// enumerator, or back, by a cast. The names are also the FORM field of the file, so changing one
// makes files that hold it unreadable.
constexpr std::string_view kRecoveryNames[] = {"linear", "cubic", "switching"};

std::string_view RecoveryName(Recovery recovery) {
    return kRecoveryNames[static_cast<size_t>(recovery)];
}

// Matches the exact spelling, so "Linear" is not found.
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
        // With seven presets, i = 0 adds nothing, 1 to 5 add a comma, and 6 adds " or " because i
        // + 1 equals the size.
        keys += i == 0 ? "" : i + 1 == presets.size() ? " or " : ", ";
        keys += presets[i].key;
    }
    return keys;
}

// Writes all parameters, even those equal to the preset's, because the reader refuses a neuron
// that lacks one. The substeps get no line of their own: the reader derives them from tau.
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
        AppendFloat(text, neuron.*parameter.field);
        text += '\n';
    }
}

// Where a record's kind comes within a step, and its name.
int Rank(RunEvent::Kind kind) {
    // The reader's order check within a step rests on the enumerators' values, so they must rise
    // from neuron through protocol and state to current.
    return static_cast<int>(kind);
}
const char* KindName(RunEvent::Kind kind) {
    return kind == RunEvent::Kind::Neuron     ? "neuron"
           : kind == RunEvent::Kind::Protocol ? "protocol"
           : kind == RunEvent::Kind::State    ? "state"
                                              : "current";
}

// The comma is part of the match, so a line of just "lesson" is not taken for this record.
constexpr std::string_view kLessonRecord = "lesson,";

void AppendSegments(std::string& text, const Protocol& protocol) {
    for (const Segment& segment : protocol.segments) {
        text += SegmentRecord(segment);
        text += '\n';
    }
}

} // namespace

// Expects an event's neuron or protocol index to lie within the record's change lists; at() throws
// std::out_of_range otherwise. Events are written as stored, unsorted, and the reader refuses
// steps that go backwards.
std::string RunFileText(const RunRecord& record) {
    // A lesson rules out the plain form even for an unchanged neuron, since version 3 must name
    // its start neuron as version 2 does.
    const bool plain = record.PlainRs() && !record.lesson;
    std::string text(record.lesson ? kRunFileHeaderWithLesson
                     : plain       ? kRunFileHeader
                                   : kRunFileHeaderWithNeuron);
    text += '\n';
    if (record.lesson) {
        text += "lesson,";
        AppendInteger(text, record.lesson->page);
        text += ',';
        // The title comes last because the reader takes all that follows the page's comma, so a
        // title may itself hold commas.
        text += record.lesson->title;
        text += '\n';
    }
    // The start neuron and first protocol are fields of the record, not events, so they are
    // written ahead of the loop. In the plain form both are left out, and the reader falls back on
    // a default record's.
    if (!plain) {
        AppendNeuron(text, 1, record.neuron);
        AppendSegments(text, record.protocol);
    }
    for (const RunEvent& event : record.events) {
        if (event.kind == RunEvent::Kind::Neuron) {
            AppendNeuron(text, event.step, record.neuronChanges.at(event.neuron));
            continue;
        }
        if (event.kind == RunEvent::Kind::Protocol) {
            text += "protocol,";
            AppendInteger(text, event.step);
            text += '\n';
            // An empty protocol adds no lines here; the bare protocol record then reads back as no
            // protocol from that step on.
            AppendSegments(text, record.protocolChanges.at(event.protocol));
            continue;
        }
        text += event.kind == RunEvent::Kind::State ? "state," : "current,";
        AppendInteger(text, event.step);
        text += ',';
        AppendFloat(text, event.a);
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

RunFileReading ReadRunFile(std::string_view text) {
    RunFileReading result;
    RunRecord record;
    int version = 0;
    // Kept because a missing lesson or start neuron is reported at the header that calls for it,
    // not at the line where the lack shows.
    uint64_t headerLine = 0;
    bool ended = false;
    uint64_t lastStepLine = 0;
    // The latest record's step and kind (the start neuron's included), for the order within a step.
    uint64_t lastStep = 0;
    // Empty until the first neuron, state, protocol or current is accepted. In versions 2 and 3
    // that also means the start neuron is still due. Lesson, parameter and segment records leave
    // it alone.
    std::optional<RunEvent::Kind> lastKind;
    LineReader read(result.reason);
    // Called without a reason, it keeps the one that the line reader has already written.
    auto refuse = [&](uint64_t line, std::string reason = {}) {
        result.line = line;
        if (!reason.empty()) {
            result.reason = std::move(reason);
        }
        return result;
    };

    // The neuron whose parameter lines are being read: its line, its model so far, and which
    // parameters it has been given (by their place in AllParameters()).
    struct OpenNeuron {
        uint64_t line;
        NeuronModel model;
        std::vector<bool> given;
        // For a later neuron this points into neuronChanges, whose growth may move its elements.
        // The open neuron must therefore be closed before another is added.
        NeuronModel* into; // the record's neuron it becomes
    };
    std::optional<OpenNeuron> open;
    // Where segment records go: the run's protocol right after its start neuron, or that of the
    // latest protocol record; none after any other record.
    Protocol* segmentsTo = nullptr;
    const auto parameters = AllParameters();
    // Closes the open neuron: every parameter given, and the whole a neuron that can work.
    auto closeNeuron = [&]() -> bool {
        // With no neuron open there is nothing to check, so callers may call this at any record.
        if (!open) {
            return true;
        }
        // The first missing parameter is named, at the neuron's own line, since no single later
        // line is at fault.
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (!open->given[i]) {
                result.reason = "the neuron has no value for " + std::string(parameters[i].name) +
                                " (every parameter is given)";
                result.line = open->line;
                return false;
            }
        }
        // Must come after all parameters are in, as it depends on tau, and before Refusal judges
        // the model as a whole.
        open->model.substeps = SubstepsFor(open->model.tau);
        if (const auto refusal = Refusal(open->model)) {
            result.reason = "the neuron cannot work: " + *refusal;
            result.line = open->line;
            return false;
        }
        *open->into = open->model;
        // From here on a parameter line is refused, as it no longer follows its neuron.
        open.reset();
        return true;
    };
    const std::string noHeader = "the file does not begin with the header '" +
                                 std::string(kRunFileHeader) + "', '" +
                                 std::string(kRunFileHeaderWithNeuron) + "' or '" +
                                 std::string(kRunFileHeaderWithLesson) + "'";
    // Captures version by reference: it is still 0 here and gets its value when the header is
    // read.
    auto neuronAfterHeader = [&version] {
        return "the header '" +
               std::string(version == 3 ? kRunFileHeaderWithLesson : kRunFileHeaderWithNeuron) +
               "' must be followed by the run's neuron at step 1 (neuron,1,KEY,FORM)" +
               (version == 3 ? " after its lesson page" : "");
    };

    uint64_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // npos + 1 wraps to 0 and would remove nothing, so a last line without a newline is
        // handled apart, or the loop would not end. A final newline leaves the text empty and
        // makes no extra line.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Done before the comparisons below, which need the exact text of the line.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Skipped but counted, so reported line numbers match the file. Comments may stand before
        // the header, among a neuron's parameters or after the end.
        if (!line.empty() && line.front() == '#') {
            continue;
        }
        if (line == kRunFileHeader || line == kRunFileHeaderWithNeuron ||
            line == kRunFileHeaderWithLesson) {
            if (version != 0) {
                return refuse(lineNumber, "a second header");
            }
            version = line == kRunFileHeader ? 1 : line == kRunFileHeaderWithNeuron ? 2 : 3;
            headerLine = lineNumber;
            continue;
        }
        if (version == 0) {
            return refuse(lineNumber, noHeader);
        }
        // The lesson page: in version 3 right after the header, in no other place.
        if (line.substr(0, kLessonRecord.size()) == kLessonRecord) {
            if (version != 3) {
                return refuse(lineNumber, "a lesson record needs the header '" +
                                              std::string(kRunFileHeaderWithLesson) + "'");
            }
            if (record.lesson || lastKind) {
                return refuse(lineNumber, "the lesson record comes once, right after the header");
            }
            // Not split with RecordFields, because the title may hold commas: "lesson,3,Rest, then
            // spikes" gives page 3 and the title "Rest, then spikes".
            std::string_view rest = line.substr(kLessonRecord.size());
            const size_t comma = rest.find(',');
            if (comma == std::string_view::npos) {
                return refuse(lineNumber, "lesson needs a page and the lesson's title");
            }
            const std::string_view pageText = rest.substr(0, comma);
            uint32_t page = 0;
            const auto [end, ec] =
                std::from_chars(pageText.data(), pageText.data() + pageText.size(), page);
            // The page must fit in 32 bits: 4294967296 sets ec and is refused.
            if (pageText.empty() || pageText.front() < '0' || pageText.front() > '9' ||
                ec != std::errc() || end != pageText.data() + pageText.size() || page == 0) {
                return refuse(lineNumber, "the page " + QuotedField(pageText) +
                                              " is not a whole number from 1");
            }
            rest.remove_prefix(comma + 1);
            if (rest.empty()) {
                return refuse(lineNumber, "the lesson's title is empty");
            }
            record.lesson = LessonPage{page, std::string(rest)};
            continue;
        }
        if (version == 3 && !record.lesson) {
            return refuse(headerLine, "the header '" + std::string(kRunFileHeaderWithLesson) +
                                          "' must be followed by the run's lesson page "
                                          "(lesson,PAGE,TITLE)");
        }
        if (ended) {
            return refuse(lineNumber, "a record after the end");
        }
        // There is at least one field even for an empty line, so front() has something to return.
        // The fields are views into the text being read.
        const std::vector<std::string_view> fields = RecordFields(line);
        const std::string_view kind = fields.front();
        // Segments are handled apart from the fixed-size records below. They carry no step and
        // leave lastStep and lastKind unchanged, so the next record is ordered against the neuron
        // or protocol before them.
        if (IsSegmentRecord(kind)) {
            if (version == 1) {
                return refuse(lineNumber, "a " + std::string(kind) + " record needs the header '" +
                                              std::string(kRunFileHeaderWithNeuron) + "'");
            }
            if (lastKind == std::nullopt) {
                return refuse(headerLine, neuronAfterHeader());
            }
            if (segmentsTo == nullptr) {
                return refuse(lineNumber, "a segment belongs to the run's start (right after its "
                                          "neuron at step 1) or to a protocol record");
            }
            // The first segment after the start neuron's parameters ends that neuron. On failure
            // closeNeuron has already set line and reason, so the result is returned as it is.
            if (!closeNeuron()) {
                return result;
            }
            SegmentReading segment = ReadSegmentRecord(fields);
            if (!segment.segment) {
                return refuse(lineNumber, std::move(segment.reason));
            }
            segmentsTo->segments.push_back(*segment.segment);
            continue;
        }
        const bool neuronKind = kind == "neuron" || kind == "parameter" || kind == "protocol";
        // Counts the kind itself as a field: state,S,v,u makes 4, and the message below takes 1
        // off again. 0 marks an unknown kind.
        const size_t wanted = kind == "state"       ? 4
                              : kind == "current"   ? 3
                              : kind == "end"       ? 2
                              : kind == "neuron"    ? 4
                              : kind == "parameter" ? 3
                              : kind == "protocol"  ? 2
                                                    : 0;
        if (line.empty()) {
            return refuse(lineNumber, "an empty line");
        }
        if (wanted == 0) {
            return refuse(lineNumber, QuotedField(line) + " is not a record (" +
                                          (version == 1 ? "state, current or end"
                                                        : "neuron, parameter, protocol, a segment, "
                                                          "state, current or end") +
                                          ")");
        }
        if (neuronKind && version == 1) {
            return refuse(lineNumber, "a " + std::string(kind) + " record needs the header '" +
                                          std::string(kRunFileHeaderWithNeuron) + "'");
        }
        // Tested before the field count, so a file that lacks its start neuron is told so even if
        // its first record is also malformed.
        if (version >= 2 && lastKind == std::nullopt && kind != "neuron") {
            return refuse(headerLine, neuronAfterHeader());
        }
        if (fields.size() != wanted) {
            return refuse(lineNumber, std::string(kind) + " needs " + std::to_string(wanted - 1) +
                                          " values, not " + std::to_string(fields.size() - 1));
        }
        if (kind == "parameter") {
            if (!open) {
                return refuse(lineNumber, "a parameter belongs right after its neuron record");
            }
            const ParameterInfo* parameter = ParameterByName(fields[1]);
            if (parameter == nullptr) {
                return refuse(lineNumber, "no parameter named " + QuotedField(fields[1]));
            }
            // Holds only while ParameterByName points into the same array that AllParameters()
            // spans; the index then also fits given.
            const size_t index = static_cast<size_t>(parameter - parameters.data());
            if (open->given[index]) {
                return refuse(lineNumber, "a second value for " + std::string(parameter->name) +
                                              " in the neuron of line " +
                                              std::to_string(open->line));
            }
            const std::string name(parameter->name);
            // No cap on u: the one value that is not finite.
            const bool noCap = parameter->field == &NeuronModel::uMax && fields[2] == "inf";
            const auto value = noCap ? std::optional<float>(std::numeric_limits<float>::infinity())
                                     : read.Value(fields[2], name.c_str());
            if (!value) {
                return refuse(lineNumber);
            }
            open->model.*parameter->field = *value;
            open->given[index] = true;
            continue;
        }
        // Any record that gets here ends the parameter lines. Closing must come before
        // neuronChanges can grow below, because the open neuron may point into it.
        if (!closeNeuron()) {
            return result;
        }
        // Dropped before protocolChanges can grow and move what it points to; the start neuron and
        // protocol records set it anew.
        segmentsTo = nullptr;
        const auto step = read.Step(fields[1], kind == "end" ? "the number of steps" : "the step");
        if (!step) {
            return refuse(lineNumber);
        }
        if (kind == "protocol" && *step == 1) {
            return refuse(lineNumber, "a protocol record changes the protocol from step 2 on: the "
                                      "run's protocol at step 1 follows its neuron");
        }
        if (kind == "end") {
            // The first two events are forced below to be the state and the current at step 1, so
            // counting them is enough.
            if (record.events.size() < 2) {
                return refuse(lineNumber, "the end before the run's state and current at step 1");
            }
            // Steps never go down, so the latest record has the highest one. With current,500,2
            // before end,400 the refusal names the line of the current.
            if (lastStep > *step) {
                return refuse(lastStepLine, "step " + std::to_string(lastStep) +
                                                " is beyond the end (" + std::to_string(*step) +
                                                " steps)");
            }
            record.steps = *step;
            ended = true;
            continue;
        }
        std::optional<CellClass> cell;
        std::optional<Recovery> recovery;
        if (kind == "neuron") {
            cell = CellByKey(fields[2]);
            if (!cell) {
                return refuse(lineNumber, QuotedField(fields[2]) + " is not a neuron's class (" +
                                              PresetKeys() + ")");
            }
            recovery = RecoveryByName(fields[3]);
            if (!recovery) {
                return refuse(lineNumber, QuotedField(fields[3]) +
                                              " is not a recovery form (linear, cubic or "
                                              "switching)");
            }
            if (lastKind == std::nullopt && *step != 1) {
                return refuse(headerLine, neuronAfterHeader());
            }
        }
        // Parameter and end records have left the loop body by now and unknown kinds were refused,
        // so what remains last is a current.
        const RunEvent::Kind eventKind = kind == "neuron"     ? RunEvent::Kind::Neuron
                                         : kind == "protocol" ? RunEvent::Kind::Protocol
                                         : kind == "state"    ? RunEvent::Kind::State
                                                              : RunEvent::Kind::Current;
        RunEvent event{eventKind, *step, 0, 0, 0};
        if (eventKind == RunEvent::Kind::State || eventKind == RunEvent::Kind::Current) {
            const bool isState = eventKind == RunEvent::Kind::State;
            const auto a = read.Value(fields[2], isState ? "v" : "I");
            if (!a) {
                return refuse(lineNumber);
            }
            const auto b = isState ? read.Value(fields[3], "u") : std::optional<float>(0.0F);
            if (!b) {
                return refuse(lineNumber);
            }
            event.a = *a;
            event.b = *b;
        }
        // The start neuron goes into record.neuron and makes no event, so events still begins with
        // the state.
        const bool startNeuron = eventKind == RunEvent::Kind::Neuron && lastKind == std::nullopt;
        if (!startNeuron) {
            // StartV, StartU and StartCurrent read events 0 and 1 by position, which is why these
            // two places are fixed.
            if (record.events.empty() && !(eventKind == RunEvent::Kind::State && *step == 1)) {
                return refuse(lineNumber, "a run begins with its state at step 1 (state,1,v,u)");
            }
            if (record.events.size() == 1 &&
                !(eventKind == RunEvent::Kind::Current && *step == 1)) {
                return refuse(lineNumber, "a run gives its current at step 1 (current,1,I)");
            }
        }
        // Comparing with the latest record alone is enough, since ranks rise within a step. After
        // current,5 a state,5 has a lower rank and is refused, while state,5 followed by current,5
        // passes.
        if (lastKind) {
            if (*step < lastStep) {
                return refuse(lineNumber, "step " + std::to_string(*step) + " comes after step " +
                                              std::to_string(lastStep));
            }
            if (*step == lastStep && *lastKind == eventKind) {
                return refuse(lineNumber, "a second " + std::string(kind) + " at step " +
                                              std::to_string(*step));
            }
            if (*step == lastStep && Rank(eventKind) < Rank(*lastKind)) {
                return refuse(lineNumber, "the " + std::string(kind) + " of step " +
                                              std::to_string(*step) + " comes after its " +
                                              KindName(*lastKind));
            }
        }
        if (eventKind == RunEvent::Kind::Neuron) {
            NeuronModel* into = &record.neuron;
            if (!startNeuron) {
                // Taken before the new element is added, so the old size is the new neuron's
                // index.
                event.neuron = static_cast<uint32_t>(record.neuronChanges.size());
                record.events.push_back(event);
                into = &record.neuronChanges.emplace_back();
            }
            // The preset supplies the class and whatever the parameter lines do not set; those
            // lines then overwrite each parameter.
            NeuronModel model = PresetNeuron(*cell);
            model.recovery = *recovery;
            open = OpenNeuron{lineNumber, model, std::vector<bool>(parameters.size()), into};
            // After a later neuron there is no target for segments until a protocol record comes.
            if (startNeuron) {
                segmentsTo = &record.protocol;
            }
        } else if (eventKind == RunEvent::Kind::Protocol) {
            event.protocol = static_cast<uint32_t>(record.protocolChanges.size());
            record.events.push_back(event);
            // Starts empty and collects the segment lines that follow; if none do, there is no
            // protocol from this step on.
            segmentsTo = &record.protocolChanges.emplace_back();
        } else {
            record.events.push_back(event);
        }
        // Reached only by an accepted record, so the order checks and the check at the end compare
        // against records that count.
        lastStep = *step;
        lastKind = eventKind;
        lastStepLine = lineNumber;
    }
    // Reached with an empty text or with nothing but comments; the line reported is the one after
    // the last.
    if (version == 0) {
        return refuse(lineNumber + 1, noHeader);
    }
    if (version == 3 && !record.lesson) {
        return refuse(headerLine, "the header '" + std::string(kRunFileHeaderWithLesson) +
                                      "' must be followed by the run's lesson page "
                                      "(lesson,PAGE,TITLE)");
    }
    if (version >= 2 && lastKind == std::nullopt) {
        return refuse(headerLine, neuronAfterHeader());
    }
    // A text may stop among a neuron's parameters; that neuron's own fault is reported ahead of
    // the missing end record.
    if (!closeNeuron()) {
        return result;
    }
    if (!ended) {
        return refuse(lineNumber + 1, "the file ends without its end record (end,N)");
    }
    // The one place where the result gets its record, after all checks have passed.
    result.record = std::move(record);
    return result;
}

} // namespace rsn
