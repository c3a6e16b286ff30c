#pragma once
// Files the simulator reads whole: run files, protocol files and lessons.

#include <optional>
#include <string>

namespace rsn::cli {

struct TextFileReading {
    std::optional<std::string> text; // the file's bytes, or nothing when it cannot be read
    bool missing = false;            // nothing is at the path (the usual slip: a mistyped name)
};

TextFileReading ReadTextFile(const std::string& path);

// What follows "cannot read the ... file" for a missing file, so that it is named as missing.
inline constexpr const char* kNoSuchFile = ": no such file";

} // namespace rsn::cli
