/*
 * Puts Qt's platform choice, message filter and floating-point state in order around the start of
 * one QGuiApplication.
 */
#include "picture_session.h"

#include "model/fpu.h"

#include <cstdio>

namespace rsn::cli {

namespace {

void QuietMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "rsneuron-sim: %s\n", qPrintable(text));
    }
}

} // namespace

// Runs as the initialiser of prepared_, which is declared before application_, so the platform and
// the message handler are in place when QGuiApplication starts.
bool PictureSession::Prepared() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(QuietMessages);
    return true;
}

PictureSession::PictureSession() {
    SetUpFpu();
}

} // namespace rsn::cli
