#pragma once
// rsneuron-sim --check LESSON RUN: a student's kept run replayed exactly and judged against the
// tasks of the lesson page it was kept on.

#include <cstdio>
#include <string>

namespace rsn::cli {

// Exit codes of the check: every task met, one not met; a file that cannot be read, a lesson or
// run refused, a run of another lesson or page is kInvalid (2), a fault of the model 1.
inline constexpr int kAllMet = 0;
inline constexpr int kNotAllMet = 3;

// Reads both files strictly, replays the run and prints the page and one line per task to out:
//   page N: PAGE TITLE
//   met: TASK TEXT (FIGURE)
//   not met: TASK TEXT (FIGURE)
// Refusals are one line on err, naming the file (and the line where it has one).
int CheckLessonRun(const std::string& lessonPath, const std::string& runPath, std::FILE* out,
                   std::FILE* err);

} // namespace rsn::cli
