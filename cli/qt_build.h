#pragma once
// The simulator's second build, with Qt: it draws the pictures of --png and writes the files of
// --export-brian2 through Qt's safe saving. This build, without Qt, starts it in its own place
// for those options alone, so that the runs that only print load no Qt library at all.

namespace rsn::cli {

// Replaces this process with the Qt build, found beside this program (in the build tree) or in
// its installed place, and hands it the same arguments. Returns only when it cannot be started:
// after one line on stderr, with the simulator's exit code for a refused request (2).
int StartQtBuild(char** argv);

} // namespace rsn::cli
