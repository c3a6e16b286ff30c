#pragma once
// The protocol file: UTF-8 text, one record per line, '#' lines and blank lines ignored, a line
// may end in CR LF.
//   rsneuron-protocol,1   the header, before any segment
//   pulse,... train,...   the protocol's segments, in order (see segment_text.h)
//   ramp,... sine,... noise,...

#include "model/protocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rsn {

inline constexpr std::string_view kProtocolFileHeader = "rsneuron-protocol,1";

std::string ProtocolFileText(const Protocol& protocol);

struct ProtocolFileReading {
    std::optional<Protocol> protocol; // the whole protocol, or nothing
    uint64_t line = 0;                // where it was refused (from 1)
    std::string reason;               // why, in one line
    std::string Message() const;      // "line L: reason"
};

// Reads a whole file's text strictly: every refusal names its line and reason.
ProtocolFileReading ReadProtocolFile(std::string_view text);

} // namespace rsn
