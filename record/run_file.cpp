#include "run_file.h"

#include "float_text.h"

#include <charconv>
#include <vector>

namespace rsn {

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

// Reads the fields of one line, or says why not.
class LineReader {
public:
    explicit LineReader(std::string& reason) : reason_(reason) {}

    std::optional<uint64_t> Step(std::string_view text, const char* what) {
        uint64_t value = 0;
        const char* last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(text.data(), last, value);
        const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
        if (!digits || ec != std::errc() || end != last || value < 1 || value > kMaxRunSteps) {
            reason_ = std::string(what) + " " + Shown(text) + " is not a whole number from 1 to " +
                      std::to_string(kMaxRunSteps);
            return std::nullopt;
        }
        return value;
    }

    std::optional<float> Value(std::string_view text, const char* what) {
        const FloatReading reading = ReadFloat(text);
        if (!reading.value) {
            const char* why = reading.error == FloatError::NotFinite    ? "is not finite"
                              : reading.error == FloatError::OutOfRange ? "is beyond float range"
                                                                        : "is not a number";
            reason_ = std::string(what) + " " + Shown(text) + " " + why;
        }
        return reading.value;
    }

    // A field as it may appear in a one-line message, quoted: printable ASCII, shortened.
    static std::string Shown(std::string_view text) {
        constexpr size_t kLongest = 24;
        std::string shown(1, '\'');
        for (const char c : text.substr(0, kLongest)) {
            shown += c >= ' ' && c <= '~' ? c : '?';
        }
        if (text.size() > kLongest) {
            shown += "...";
        }
        shown += '\'';
        return shown;
    }

private:
    std::string& reason_;
};

struct Refusal {};

} // namespace

std::string RunFileText(const RunRecord& record) {
    std::string text(kRunFileHeader);
    text += '\n';
    for (const RunEvent& event : record.events) {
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
    bool header = false;
    bool ended = false;
    uint64_t lastStepLine = 0;
    LineReader read(result.reason);
    auto refuse = [&](uint64_t line, std::string reason = {}) {
        result.line = line;
        if (!reason.empty()) {
            result.reason = std::move(reason);
        }
        return result;
    };

    uint64_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() == '#') {
            continue;
        }
        if (line == kRunFileHeader) {
            if (header) {
                return refuse(lineNumber, "a second header");
            }
            header = true;
            continue;
        }
        if (!header) {
            return refuse(lineNumber, "the file does not begin with the header '" +
                                          std::string(kRunFileHeader) + "'");
        }
        if (ended) {
            return refuse(lineNumber, "a record after the end");
        }
        const std::vector<std::string_view> fields = Fields(line);
        const std::string_view kind = fields.front();
        const size_t wanted = kind == "state" ? 4 : kind == "current" ? 3 : kind == "end" ? 2 : 0;
        if (line.empty()) {
            return refuse(lineNumber, "an empty line");
        }
        if (wanted == 0) {
            return refuse(lineNumber,
                          LineReader::Shown(line) + " is not a record (state, current or end)");
        }
        if (fields.size() != wanted) {
            return refuse(lineNumber, std::string(kind) + " needs " + std::to_string(wanted - 1) +
                                          " values, not " + std::to_string(fields.size() - 1));
        }
        const auto step = read.Step(fields[1], kind == "end" ? "the number of steps" : "the step");
        if (!step) {
            return refuse(lineNumber);
        }
        if (kind == "end") {
            if (record.events.size() < 2) {
                return refuse(lineNumber, "the end before the run's state and current at step 1");
            }
            if (record.events.back().step > *step) {
                return refuse(lastStepLine, "step " + std::to_string(record.events.back().step) +
                                                " is beyond the end (" + std::to_string(*step) +
                                                " steps)");
            }
            record.steps = *step;
            ended = true;
            continue;
        }
        const bool isState = kind == "state";
        const auto a = read.Value(fields[2], isState ? "v" : "I");
        if (!a) {
            return refuse(lineNumber);
        }
        const auto b = isState ? read.Value(fields[3], "u") : std::optional<float>(0.0F);
        if (!b) {
            return refuse(lineNumber);
        }
        const RunEvent event{isState ? RunEvent::Kind::State : RunEvent::Kind::Current, *step, *a,
                             *b};
        if (record.events.empty() && !(isState && *step == 1)) {
            return refuse(lineNumber, "a run begins with its state at step 1 (state,1,v,u)");
        }
        if (record.events.size() == 1 && !(!isState && *step == 1)) {
            return refuse(lineNumber, "a run gives its current at step 1 (current,1,I)");
        }
        if (!record.events.empty()) {
            const RunEvent& last = record.events.back();
            if (*step < last.step) {
                return refuse(lineNumber, "step " + std::to_string(*step) + " comes after step " +
                                              std::to_string(last.step));
            }
            if (*step == last.step && last.kind == event.kind) {
                return refuse(lineNumber, "a second " + std::string(kind) + " at step " +
                                              std::to_string(*step));
            }
            if (*step == last.step && isState) {
                return refuse(lineNumber, "the state of step " + std::to_string(*step) +
                                              " comes after its current");
            }
        }
        record.events.push_back(event);
        lastStepLine = lineNumber;
    }
    if (!header) {
        return refuse(lineNumber + 1, "the file does not begin with the header '" +
                                          std::string(kRunFileHeader) + "'");
    }
    if (!ended) {
        return refuse(lineNumber + 1, "the file ends without its end record (end,N)");
    }
    result.record = std::move(record);
    return result;
}

} // namespace rsn
