/*
 * Finds the running executable through /proc, tries two places relative to its folder and replaces
 * the process with the first candidate that starts. Falling out of the loop leads to the error
 * line and exit code 2.
 */
#include "qt_build.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#ifndef RSNEURON_SIM_QT_NAME
#error "RSNEURON_SIM_QT_NAME and RSNEURON_SIM_QT_INSTALLED_DIR are set by the build"
#endif

namespace rsn::cli {

int StartQtBuild(char** argv) {
    namespace fs = std::filesystem;
    // With an error_code the lookup reports failure instead of throwing; both candidates are then
    // skipped and the message says that the place is unknown.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path folder = self.parent_path();
        for (const fs::path& candidate :
             {folder / RSNEURON_SIM_QT_NAME,
              (folder / RSNEURON_SIM_QT_INSTALLED_DIR / RSNEURON_SIM_QT_NAME).lexically_normal()}) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                ::execv(candidate.c_str(), argv);
                // Not started after all: the next place, then the refusal below.
            }
        }
    }
    std::fprintf(
        stderr,
        "rsneuron-sim: --png and --export-brian2 need " RSNEURON_SIM_QT_NAME
        ", which is neither beside this program nor in its installed place (%s)\n",
        error ? "this program's own place is unknown"
              : (self.parent_path() / RSNEURON_SIM_QT_INSTALLED_DIR).lexically_normal().c_str());
    return 2;
}

} // namespace rsn::cli
