#pragma once
// The lesson file: UTF-8 text a teacher writes by hand, one record per line, '#' lines and blank
// lines ignored, CR LF accepted. docs/lessons.md describes every record:
//   rsneuron-lesson,1                   the header, first
//   title,TEXT                          the lesson's title, once, before the pages
//   page,TITLE                          a new page; every record below belongs to it
//   text,TEXT                           a line of the page's text ("text," alone ends a paragraph)
//   cell,KEY | param,NAME,VALUE | current,PA | range,LOW,HIGH | open,VIEW | lock,CONTROL
//   pulse,... train,... ramp,... sine,... noise,...   the page's protocol, a segment a line
//   question,TEXT | choice,TEXT | answer,TEXT | number,VALUE,TOLERANCE | hint,TEXT
//   task,MEASURE,COMPARISON,VALUE[,HIGH],TEXT
// A field named TEXT or TITLE takes the rest of the line, commas included.

#include "lesson/lesson.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rsn::lesson {

inline constexpr std::string_view kLessonHeader = "rsneuron-lesson,1";

struct LessonReading {
    std::optional<Lesson> lesson; // the whole lesson, or nothing
    uint64_t line = 0;            // where it was refused (from 1)
    std::string reason;
    std::string Message() const; // "line L: reason"
};

// Reads a whole file's text strictly: every refusal names its line and reason.
LessonReading ReadLessonFile(std::string_view text);

// The views a page may open, as it names them: "phase", "fi", "bifurcation", "neuron",
// "protocol".
std::span<const std::string_view> ViewNames();

// "spikes", "most_in:50", ... as a task writes a measure; "" for none.
std::string MeasureName(const Task& task);

} // namespace rsn::lesson
