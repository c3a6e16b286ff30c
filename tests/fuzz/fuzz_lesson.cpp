// libFuzzer target for the lesson-file reader. Every input is either read whole or refused with a
// line number within the file (or just past its end) and a one-line reason; a lesson read whole
// has a title, pages, and questions that can be answered.
#include "lesson/lesson_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rsn::lesson::LessonReading reading = rsn::lesson::ReadLessonFile(text);
    if (!reading.lesson) {
        const uint64_t lines = uint64_t(std::count(text.begin(), text.end(), '\n')) +
                               (text.empty() || text.back() == '\n' ? 0 : 1);
        if (reading.line < 1 || reading.line > lines + 1 || reading.reason.empty() ||
            reading.reason.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    const rsn::lesson::Lesson& lesson = *reading.lesson;
    if (lesson.title.empty() || lesson.pages.empty()) {
        std::abort();
    }
    for (const rsn::lesson::Page& page : lesson.pages) {
        if (page.title.empty()) {
            std::abort();
        }
        if (page.question) {
            const auto& question = *page.question;
            const bool choices = question.choices.size() >= 2 && !question.correct.empty();
            if (choices == question.number.has_value()) {
                std::abort();
            }
            for (const size_t index : question.correct) {
                if (index >= question.choices.size()) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
