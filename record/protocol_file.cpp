/*
 * Writes a protocol as a header line followed by one record per segment, and reads such text back
 * line by line. Reading stops at the first line it refuses, and the segments gathered so far reach
 * the result only once the whole text has passed.
 */
#include "protocol_file.h"

#include "record_text.h"
#include "segment_text.h"

#include <vector>

namespace rsn {

std::string ProtocolFileText(const Protocol& protocol) {
    std::string text(kProtocolFileHeader);
    text += '\n';
    for (const Segment& segment : protocol.segments) {
        text += SegmentRecord(segment);
        text += '\n';
    }
    return text;
}

std::string ProtocolFileReading::Message() const {
    return "line " + std::to_string(line) + ": " + reason;
}

ProtocolFileReading ReadProtocolFile(std::string_view text) {
    ProtocolFileReading result;
    Protocol protocol;
    bool header = false;
    uint64_t lineNumber = 0;
    // Returns a copy of the result with the line and reason filled in; its protocol has not been
    // assigned by then.
    auto refuse = [&](uint64_t line, std::string reason) {
        result.line = line;
        result.reason = std::move(reason);
        return result;
    };
    const std::string noHeader =
        "the file does not begin with the header '" + std::string(kProtocolFileHeader) + "'";
    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline takes all the remaining text; npos + 1 would wrap to 0,
        // remove nothing and loop forever.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Skipped lines still count towards the line number, and they may come before the header.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line == kProtocolFileHeader) {
            if (header) {
                return refuse(lineNumber, "a second header");
            }
            header = true;
            continue;
        }
        if (!header) {
            return refuse(lineNumber, noHeader);
        }
        const std::vector<std::string_view> fields = RecordFields(line);
        if (!IsSegmentRecord(fields.front())) {
            return refuse(lineNumber, "not a segment (pulse, train, ramp, sine or noise)");
        }
        SegmentReading segment = ReadSegmentRecord(fields);
        if (!segment.segment) {
            return refuse(lineNumber, std::move(segment.reason));
        }
        protocol.segments.push_back(*segment.segment);
    }
    if (!header) {
        return refuse(lineNumber + 1, noHeader);
    }
    result.protocol = std::move(protocol);
    return result;
}

} // namespace rsn
