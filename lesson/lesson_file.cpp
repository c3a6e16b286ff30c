/*
 * Reads a lesson file line by line into a Lesson, or stops at the first record that breaks a rule
 * and reports its line and reason. ReadLessonFile cuts and checks the lines, Reader::Line finds
 * each record's handler in a table, and the handlers fill the last page of the lesson. A bad
 * record is reported by throwing Refused, caught only in ReadLessonFile. The order of records
 * counts: header, title, then pages, each followed by its own records; a page's question is
 * checked when the next page begins or the file ends.
 */
#include "lesson_file.h"

#include "model/cell.h"
#include "record/float_text.h"
#include "record/record_text.h"
#include "record/segment_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace rsn::lesson {

namespace {

// Carries only the reason; ReadLessonFile adds the line number. Any other exception, such as a
// failed allocation, passes through to the caller.
struct Refused {
    std::string reason;
};

// The first `count` fields of a line, then the rest of it as one more field when `rest`.
std::vector<std::string_view> Fields(std::string_view line, size_t count, bool rest) {
    // The fields are views into the caller's line and live no longer than its text.
    std::vector<std::string_view> fields;
    // With rest, only the first count commas split: "task,v,>=,-50,Wait, then look" with count 3
    // gives "task", "v", ">=" and "-50,Wait, then look". Without rest, count is ignored and every
    // comma splits.
    while (!rest || fields.size() < count) {
        const size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        // Too few commas give fewer fields, which callers must check by size. There is at least
        // one, empty for an empty line.
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
    fields.push_back(line);
    return fields;
}

float Number(std::string_view text, const char* what) {
    const FloatReading reading = ReadFloat(text);
    if (!reading.value) {
        throw Refused{std::string(what) + " " + QuotedField(text) + " is not a finite number"};
    }
    return *reading.value;
}

std::string Text(std::string_view text, const char* what) {
    size_t first = 0;
    // Only spaces in front are dropped; those at the end stay, and a text of nothing but spaces
    // counts as empty.
    while (first < text.size() && text[first] == ' ') {
        ++first;
    }
    if (first == text.size()) {
        throw Refused{std::string(what) + " is empty"};
    }
    return std::string(text.substr(first));
}

// Read from name to measure by ReadTask and back by MeasureName. MostWithin is left out because
// its name carries a window, as in most_in:50.
const std::array<std::pair<std::string_view, Measure>, 10> kMeasures{{
    {"current", Measure::Current},
    {"spikes", Measure::Spikes},
    {"first_spike", Measure::FirstSpike},
    {"first_interval", Measure::FirstInterval},
    {"last_interval", Measure::LastInterval},
    {"rate", Measure::Rate},
    {"v", Measure::V},
    {"u", Measure::U},
    {"steps", Measure::Steps},
    {"cell", Measure::Cell},
}};
constexpr std::string_view kMostWithin = "most_in:";

const std::array<std::pair<std::string_view, Comparison>, 6> kComparisons{{
    {">=", Comparison::AtLeast},
    {"<=", Comparison::AtMost},
    {">", Comparison::Above},
    {"<", Comparison::Below},
    {"in", Comparison::Within},
    {"is", Comparison::Is},
}};

constexpr std::array<std::string_view, 5> kViews{"phase", "fi", "bifurcation", "neuron",
                                                 "protocol"};
constexpr std::array<std::string_view, 4> kLocks{"slider", "cell", "parameters", "protocol"};

template <size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view known : names) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

Task ReadTask(std::string_view line) {
    const auto head = Fields(line, 3, true); // task, MEASURE, COMPARISON, rest
    if (head.size() < 4) {
        throw Refused{"a task needs a measure, a comparison, a target and its text"};
    }
    Task task;
    const std::string_view measure = head[1];
    bool known = false;
    for (const auto& [name, value] : kMeasures) {
        if (name == measure) {
            task.measure = value;
            known = true;
        }
    }
    // The digits must reach the end of the field: most_in:50 gives a window of 50, while most_in:,
    // most_in:0, most_in:50ms and a number too large for 32 bits are refused.
    if (!known && measure.substr(0, kMostWithin.size()) == kMostWithin) {
        const std::string_view window = measure.substr(kMostWithin.size());
        const auto [end, ec] =
            std::from_chars(window.data(), window.data() + window.size(), task.window);
        if (window.empty() || ec != std::errc() || end != window.data() + window.size() ||
            task.window == 0) {
            throw Refused{"most_in: needs a window of whole ms from 1, not " + QuotedField(window)};
        }
        task.measure = Measure::MostWithin;
        known = true;
    }
    if (!known) {
        throw Refused{"no measure named " + QuotedField(measure)};
    }
    known = false;
    for (const auto& [name, value] : kComparisons) {
        if (name == head[2]) {
            task.comparison = value;
            known = true;
        }
    }
    if (!known) {
        throw Refused{"no comparison named " + QuotedField(head[2]) + " (>=, <=, >, <, in, is)"};
    }
    // The two tests must agree: cell with "is" and rate with ">=" pass, cell with ">=" and rate
    // with "is" do not. From here on, Is alone tells that the target is a cell class.
    if ((task.measure == Measure::Cell) != (task.comparison == Comparison::Is)) {
        throw Refused{"'is' compares the cell, and the cell only with 'is'"};
    }
    // Only "in" takes two targets. From "5,10,Fire slowly, please" it gets 5, 10 and the text with
    // its comma; for the other comparisons everything after the first comma is text.
    const size_t targets = task.comparison == Comparison::Within ? 2 : 1;
    const auto rest = Fields(head[3], targets, true);
    if (rest.size() != targets + 1) {
        throw Refused{"a task needs its target" + std::string(targets == 2 ? "s" : "") +
                      " and its text"};
    }
    if (task.comparison == Comparison::Is) {
        const auto cell = CellByKey(rest[0]);
        if (!cell) {
            throw Refused{"no cell class named " + QuotedField(rest[0])};
        }
        task.cell = *cell;
    } else {
        task.value = Number(rest[0], "the target");
        if (targets == 2) {
            task.high = Number(rest[1], "the target's high end");
            // Equal ends pass and make a range of a single value.
            if (!(task.value <= task.high)) {
                throw Refused{"the range's low end lies above its high end"};
            }
        }
    }
    task.text = Text(rest[targets], "the task's text");
    return task;
}

// Takes the records one at a time in file order through Line, then gives up the lesson once
// through Finish, which moves it out. After a Refused the lesson is left half built, so the reader
// must not be used further.
class Reader {
public:
    void Line(std::string_view line) {
        const auto first = Fields(line, 1, true);
        const std::string_view kind = first[0];
        // The whole line must match, not just its kind, and nothing is looked up before the header
        // has been seen.
        if (!header_) {
            if (line != kLessonHeader) {
                throw Refused{"the first record must be the header " + std::string(kLessonHeader)};
            }
            header_ = true;
            return;
        }
        if (line == kLessonHeader) {
            throw Refused{"a second header"};
        }
        // A kind without a comma gets an empty rest and its handler decides: a bare "text" ends
        // the paragraph, a bare "title" is refused as empty.
        const std::string_view rest = first.size() > 1 ? first[1] : std::string_view{};
        const auto record = std::find_if(kRecords.begin(), kRecords.end(),
                                         [kind](const RecordKind& r) { return r.name == kind; });
        // The title and page records are handled ahead of the page test below, since they are the
        // ones allowed while there is no page.
        if (record != kRecords.end() && !record->onPage) {
            (this->*record->read)(line, rest);
            return;
        }
        // CurrentPage needs a page to exist, and this test makes sure of it for every handler
        // below. An unknown kind before the first page is therefore reported as out of place, not
        // as unknown.
        if (lesson_.pages.empty()) {
            throw Refused{"a " + QuotedField(kind) + " record before the first page"};
        }
        if (record != kRecords.end()) {
            (this->*record->read)(line, rest);
        } else if (IsSegmentRecord(kind)) {
            SegmentLine(line);
        } else {
            throw Refused{"no record named " + QuotedField(kind)};
        }
    }

    Lesson Finish() {
        if (!header_) {
            throw Refused{"no header " + std::string(kLessonHeader)};
        }
        // No test for the title is needed: NewPage refuses a page without one, so a lesson with a
        // page has a title.
        if (lesson_.pages.empty()) {
            throw Refused{"a lesson needs at least one page"};
        }
        // No page record follows the last page, so its question is checked here.
        EndPage();
        return std::move(lesson_);
    }

private:
    // A record kind: its name, whether it belongs to a page (all but the title and the page
    // itself), and how it is read from its line and the rest of the line after the kind.
    struct RecordKind {
        std::string_view name;
        bool onPage;
        // Handlers get both views and use one: line where all the fields are split, rest where the
        // text may hold commas of its own.
        void (Reader::*read)(std::string_view line, std::string_view rest);
    };
    static const std::array<RecordKind, 15> kRecords;

    Page& CurrentPage() { return lesson_.pages.back(); }

    void Title(std::string_view /*line*/, std::string_view rest) {
        if (!lesson_.title.empty() || !lesson_.pages.empty()) {
            throw Refused{"the title comes once, before the pages"};
        }
        lesson_.title = Text(rest, "the title");
    }

    void NewPage(std::string_view /*line*/, std::string_view rest) {
        if (lesson_.title.empty()) {
            throw Refused{"a page before the lesson's title"};
        }
        // Must run before the new page is added, because it checks the last page in the list. At
        // the first page it only clears the flags.
        EndPage();
        lesson_.pages.emplace_back();
        Page& page = lesson_.pages.back();
        page.title = Text(rest, "the page's title");
        // The neuron of a page that names no cell.
        page.setup.neuron = PresetNeuron(CellClass::RS);
        // Left open, the first text line would be joined to the last paragraph of a page that has
        // none yet.
        paragraphOpen_ = false;
    }

    void TextLine(std::string_view /*line*/, std::string_view rest) {
        AddText(CurrentPage(), rest);
    }

    void Cell(std::string_view /*line*/, std::string_view rest) {
        // A preset replaces the whole neuron, so a cell read after a param would wipe out the
        // value set before.
        if (cellSet_ || paramsSet_) {
            throw Refused{"the cell comes once, before the page's parameters"};
        }
        const auto cell = CellByKey(rest);
        if (!cell) {
            throw Refused{"no cell class named " + QuotedField(rest)};
        }
        CurrentPage().setup.neuron = PresetNeuron(*cell);
        cellSet_ = true;
    }

    void Param(std::string_view line, std::string_view /*rest*/) {
        // The kind is field 0, so param,NAME,VALUE has the name at 1 and the value at 2.
        const auto fields = Fields(line, 0, false);
        if (fields.size() != 3) {
            throw Refused{"a param record is param,NAME,VALUE"};
        }
        const float value = Number(fields[2], "the value");
        // A returned text is the reason for refusing; without one, the value counts as set.
        if (auto reason = SetParameter(CurrentPage().setup.neuron, fields[1], value)) {
            throw Refused{*reason};
        }
        paramsSet_ = true;
    }

    void Current(std::string_view /*line*/, std::string_view rest) {
        Setup& setup = CurrentPage().setup;
        if (setup.current) {
            throw Refused{"the current comes once a page"};
        }
        setup.current = Number(rest, "the current");
    }

    void Range(std::string_view line, std::string_view /*rest*/) {
        Setup& setup = CurrentPage().setup;
        const auto fields = Fields(line, 0, false);
        if (fields.size() != 3) {
            throw Refused{"a range record is range,LOW,HIGH"};
        }
        const float low = Number(fields[1], "the low end");
        const float high = Number(fields[2], "the high end");
        // Equal ends are refused here, unlike in a task's range. Testing rangeLow is enough, as
        // both ends are set together, and a repeated range is reported as such even when its ends
        // are wrong too.
        if (!(low < high) || setup.rangeLow) {
            throw Refused{setup.rangeLow ? "the range comes once a page"
                                         : "the low end must lie below the high end"};
        }
        setup.rangeLow = low;
        setup.rangeHigh = high;
    }

    void Open(std::string_view /*line*/, std::string_view rest) {
        if (!OneOf(kViews, rest)) {
            throw Refused{"no view named " + QuotedField(rest) +
                          " (phase, fi, bifurcation, neuron, protocol)"};
        }
        // Views are kept in file order, repeats included.
        CurrentPage().setup.views.emplace_back(rest);
    }

    void Lock(std::string_view /*line*/, std::string_view rest) {
        if (!OneOf(kLocks, rest)) {
            throw Refused{"no control named " + QuotedField(rest) +
                          " (slider, cell, parameters, protocol)"};
        }
        CurrentPage().setup.locked.emplace_back(rest);
    }

    // pulse, train, ramp, sine or noise: the segment kinds have a table of their own.
    void SegmentLine(std::string_view line) {
        // The segment reader gets every field, the kind included, and its own reason is passed on
        // when it finds no segment. A page may hold several segments, kept in file order.
        const auto fields = Fields(line, 0, false);
        const SegmentReading reading = ReadSegmentRecord(fields);
        if (!reading.segment) {
            throw Refused{reading.reason};
        }
        CurrentPage().setup.protocol.segments.push_back(*reading.segment);
    }

    void QuestionLine(std::string_view /*line*/, std::string_view rest) {
        Page& page = CurrentPage();
        if (page.question) {
            throw Refused{"a page has one question"};
        }
        page.question.emplace();
        page.question->text = Text(rest, "the question");
    }

    void Choice(std::string_view /*line*/, std::string_view rest) {
        AddChoice("choice", rest, false);
    }

    void Answer(std::string_view /*line*/, std::string_view rest) {
        AddChoice("answer", rest, true);
    }

    void AddChoice(std::string_view kind, std::string_view rest, bool correct) {
        Question& question = Asked(CurrentPage(), kind);
        if (question.number) {
            throw Refused{"a question has choices or a number, not both"};
        }
        if (correct) {
            // Taken before the choice is added, so the size is the index the choice is about to
            // get: choice, answer, choice gives correct = {1}. More than one answer may be marked.
            question.correct.push_back(question.choices.size());
        }
        question.choices.push_back(Text(rest, "the choice"));
    }

    void NumberLine(std::string_view line, std::string_view /*rest*/) {
        Question& question = Asked(CurrentPage(), "number");
        const auto fields = Fields(line, 0, false);
        if (fields.size() != 3) {
            throw Refused{"a number record is number,VALUE,TOLERANCE"};
        }
        // Together with the test in AddChoice this keeps a question to one kind, whichever record
        // comes first.
        if (!question.choices.empty() || question.number) {
            throw Refused{"a question has choices or one number"};
        }
        question.number = Number(fields[1], "the answer");
        question.tolerance = Number(fields[2], "the tolerance");
        if (!(question.tolerance >= 0)) {
            throw Refused{"the tolerance must not be below 0"};
        }
    }

    void Hint(std::string_view /*line*/, std::string_view rest) {
        Question& question = Asked(CurrentPage(), "hint");
        // An empty hint can stand for "none yet" because Text refuses to return an empty one.
        if (!question.hint.empty()) {
            throw Refused{"a question has one hint"};
        }
        question.hint = Text(rest, "the hint");
    }

    void TaskLine(std::string_view line, std::string_view /*rest*/) {
        CurrentPage().tasks.push_back(ReadTask(line));
    }

    // Makes the question record come before its choices, number and hint. The reference points
    // into the page and is meant for use within one record.
    static Question& Asked(Page& page, std::string_view kind) {
        if (!page.question) {
            throw Refused{"a " + std::string(kind) + " record before the page's question"};
        }
        return *page.question;
    }

    // Joins lines into paragraphs. The records "One", "two", an empty one, "Three", "- item" and
    // "goes on" give "One two", "Three" and "- item goes on": an empty record closes the
    // paragraph, and "- " starts a new entry even while one is open.
    void AddText(Page& page, std::string_view text) {
        if (text.empty()) {
            paragraphOpen_ = false;
            return;
        }
        if (text.substr(0, 2) == "- " || !paragraphOpen_) {
            page.text.emplace_back(text);
        } else {
            page.text.back() += ' ';
            page.text.back() += text;
        }
        paragraphOpen_ = true;
    }

    // Checks the page that ends: a question answered by its choices or number.
    void EndPage() {
        if (!lesson_.pages.empty()) {
            const Page& page = lesson_.pages.back();
            if (page.question) {
                const Question& question = *page.question;
                // Without a number there must be two choices, at least one of them an answer. This
                // can only be judged once the page is complete, since the records come one by one.
                if (!question.number && (question.choices.size() < 2 || question.correct.empty())) {
                    throw Refused{"the question of page '" + page.title +
                                  "' needs two choices and an answer, or a number"};
                }
            }
        }
        // Lets the next page choose its own cell and parameters; paragraphOpen_ is reset in
        // NewPage.
        cellSet_ = false;
        paramsSet_ = false;
    }

    Lesson lesson_;
    bool header_ = false;
    bool paragraphOpen_ = false;
    bool cellSet_ = false;
    bool paramsSet_ = false;
};

// A new kind needs an entry here, a handler and a larger size in both declarations. A size larger
// than the list would leave an entry with an empty name and a null handler.
const std::array<Reader::RecordKind, 15> Reader::kRecords{{
    {"title", false, &Reader::Title},
    {"page", false, &Reader::NewPage},
    {"text", true, &Reader::TextLine},
    {"cell", true, &Reader::Cell},
    {"param", true, &Reader::Param},
    {"current", true, &Reader::Current},
    {"range", true, &Reader::Range},
    {"open", true, &Reader::Open},
    {"lock", true, &Reader::Lock},
    {"question", true, &Reader::QuestionLine},
    {"choice", true, &Reader::Choice},
    {"answer", true, &Reader::Answer},
    {"number", true, &Reader::NumberLine},
    {"hint", true, &Reader::Hint},
    {"task", true, &Reader::TaskLine},
}};

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool ValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could begin only overlong forms,
        // so two-byte leads start at 0xC2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1FU;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0FU;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07U;
        } else {
            return false;
        }
        // Tested before the loop reads ahead, so a character cut short by the end of the line is
        // refused without reading past it.
        if (i + length > text.size()) {
            return false;
        }
        for (size_t j = 1; j < length; ++j) {
            const auto next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            // Each continuation byte adds six bits. For E2 82 AC the code goes from 2 to 130 to
            // 8364, which is U+20AC.
            code = (code << 6U) | (next & 0x3FU);
        }
        // Catches what the lead byte alone cannot: E0 80 80 is an overlong 0, ED A0 80 gives the
        // surrogate D800, and F4 90 80 80 gives 110000, just past the end.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

// Meant for a refused file; after a successful reading the line is 0.
std::string LessonReading::Message() const {
    return "line " + std::to_string(line) + ": " + reason;
}

LessonReading ReadLessonFile(std::string_view text) {
    LessonReading reading;
    Reader reader;
    uint64_t number = 0;
    try {
        // A newline at the very end closes the last line and does not start another, empty one.
        while (!text.empty()) {
            ++number;
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            // Accepts Windows line ends by dropping one trailing carriage return; any other in the
            // line is refused just below.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (line.find('\0') != std::string_view::npos ||
                line.find('\r') != std::string_view::npos) {
                throw Refused{"a control character in the line"};
            }
            if (!ValidUtf8(line)) {
                throw Refused{"the line is not UTF-8 text"};
            }
            // Skipped only after the checks above, so comments must be valid UTF-8 too. Skipped
            // lines still count in the line number.
            if (line.empty() || line.front() == '#') {
                continue;
            }
            reader.Line(line);
        }
        ++number;
        reading.lesson = reader.Finish();
        reading.line = 0;
    } catch (const Refused& refused) {
        reading.line = number;
        reading.reason = refused.reason;
    }
    return reading;
}

std::span<const std::string_view> ViewNames() {
    // The table lives as long as the program, so the caller may keep the span.
    return kViews;
}

std::string MeasureName(const Task& task) {
    if (task.measure == Measure::MostWithin) {
        // Gives the name as a lesson file writes it: a window of 50 gives most_in:50, which
        // ReadTask reads back to the same window.
        return std::string(kMostWithin) + std::to_string(task.window);
    }
    for (const auto& [name, value] : kMeasures) {
        if (value == task.measure) {
            return std::string(name);
        }
    }
    // The table holds every measure except MostWithin, so this is reached only by a value outside
    // the enumerators.
    return {};
}

} // namespace rsn::lesson
