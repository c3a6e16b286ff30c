#include "check.h"

#include "lesson/lesson_file.h"
#include "lesson/measures.h"
#include "model/errors.h"
#include "read_text_file.h"
#include "record/run_file.h"

#include <string>

namespace rsn::cli {

namespace {

constexpr int kInvalid = 2;
constexpr int kFault = 1;

} // namespace

int CheckLessonRun(const std::string& lessonPath, const std::string& runPath, std::FILE* out,
                   std::FILE* err) {
    auto refuse = [err](const std::string& path, const std::string& reason) {
        std::fprintf(err, "rsneuron-sim: %s: %s\n", path.c_str(), reason.c_str());
        return kInvalid;
    };
    auto cannotRead = [&refuse](const std::string& path, const TextFileReading& reading,
                                const std::string& what) {
        return refuse(path, "cannot read the " + what + (reading.missing ? kNoSuchFile : ""));
    };
    const TextFileReading lessonText = ReadTextFile(lessonPath);
    if (!lessonText.text) {
        return cannotRead(lessonPath, lessonText, "lesson file");
    }
    const lesson::LessonReading lessonReading = lesson::ReadLessonFile(*lessonText.text);
    if (!lessonReading.lesson) {
        return refuse(lessonPath, lessonReading.Message());
    }
    const lesson::Lesson& lesson = *lessonReading.lesson;
    const TextFileReading runText = ReadTextFile(runPath);
    if (!runText.text) {
        return cannotRead(runPath, runText, "run file");
    }
    const RunFileReading runReading = ReadRunFile(*runText.text);
    if (!runReading.record) {
        return refuse(runPath, runReading.Message());
    }
    const RunRecord& run = *runReading.record;

    // The page the run was kept on; a lesson of one page needs no record of it.
    size_t page = 1;
    if (run.lesson) {
        if (run.lesson->title != lesson.title) {
            return refuse(runPath, "the run was kept in the lesson '" + run.lesson->title +
                                       "', not in '" + lesson.title + "'");
        }
        page = run.lesson->page;
        if (page > lesson.pages.size()) {
            return refuse(runPath, "the run was kept on page " + std::to_string(page) +
                                       ", and the lesson has " +
                                       std::to_string(lesson.pages.size()) + " page" +
                                       (lesson.pages.size() == 1 ? "" : "s"));
        }
    } else if (lesson.pages.size() != 1) {
        return refuse(runPath, "the run names no lesson page (a run file of version 3 has its "
                               "lesson record, lesson,PAGE,TITLE), and the lesson has " +
                                   std::to_string(lesson.pages.size()) + " pages");
    }
    const lesson::Page& shown = lesson.pages[page - 1];
    if (shown.tasks.empty()) {
        return refuse(lessonPath, "page " + std::to_string(page) + " has no tasks to check");
    }

    lesson::RunMeasures measures;
    try {
        measures = lesson::MeasureRun(run);
    } catch (const Exception& error) {
        std::fprintf(err, "%s\n", ReportText(error.Message()).c_str());
        return kFault;
    }
    std::fprintf(out, "page %zu: %s\n", page, shown.title.c_str());
    bool allMet = true;
    for (const lesson::Task& task : shown.tasks) {
        const lesson::Verdict verdict = lesson::Evaluate(task, measures);
        allMet = allMet && verdict.met;
        std::fprintf(out, "%s: %s (%s)\n", verdict.met ? "met" : "not met", task.text.c_str(),
                     verdict.figure.c_str());
    }
    return allMet ? kAllMet : kNotAllMet;
}

} // namespace rsn::cli
