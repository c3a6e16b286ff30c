#pragma once
// The application object a benchmark draws with, made at its first use and kept for the rest of
// the process: on the offscreen platform unless QT_QPA_PLATFORM names another.

#include <QCoreApplication>
#include <QtGlobal>

#include <string>

namespace rsn::bench {

template <typename Application> void EnsureApplication(const char* name) {
    static std::string programName = name;
    static int argc = 1;
    static char* argv[] = {programName.data(), nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new Application(argc, argv); // lives as long as the process
    }
}

} // namespace rsn::bench
