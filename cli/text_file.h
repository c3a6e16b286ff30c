#pragma once
// Text files the simulator writes, all or nothing: a failed write leaves any earlier file whole.

#include <string>

namespace rsn::cli {

// Writes `text` to `path`; empty on success, else the reason in one line.
std::string WriteTextFile(const std::string& path, const std::string& text);

} // namespace rsn::cli
