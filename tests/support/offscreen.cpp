/*
 * Selects the platform through QT_QPA_PLATFORM, either in this process's own environment or in a
 * copy for a child.
 */
#include "offscreen.h"

#include <QtGlobal>

namespace rsn::test {

void UseOffscreenPlatform() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any inherited value, where UseOffscreenPlatform would keep it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace rsn::test
