#include "read_text_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace rsn::cli {

TextFileReading ReadTextFile(const std::string& path) {
    TextFileReading reading;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (file) {
        reading.text = text.str();
        return reading;
    }
    // Asked only after the read failed, so that a file that is there is never called missing.
    std::error_code error;
    reading.missing =
        std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
    return reading;
}

} // namespace rsn::cli
