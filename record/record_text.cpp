/*
 * Cuts a record line into views at its commas and makes a field fit to quote in a one-line
 * message; the views borrow the caller's characters.
 */
#include "record_text.h"

namespace rsn {

std::vector<std::string_view> RecordFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t comma = line.find(',');
        // Without a further comma the count is npos, so this takes the whole rest.
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

std::string QuotedField(std::string_view text) {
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

} // namespace rsn
