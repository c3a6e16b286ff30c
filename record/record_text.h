#pragma once
// What every reader of the program's text files shares: a record's fields, and a field as a
// one-line refusal quotes it.

#include <string>
#include <string_view>
#include <vector>

namespace rsn {

// The fields of a record: its line split at every comma (an empty line is one empty field).
std::vector<std::string_view> RecordFields(std::string_view line);

// A field as it may appear in a one-line message, quoted: printable ASCII, shortened.
std::string QuotedField(std::string_view text);

} // namespace rsn
