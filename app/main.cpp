// The program block: the application object, the main window, the event loop.
#include "first_paint_probe.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/run_actions.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <memory>

namespace {

// For the test suite only: makes the creation of the main window fail, so that the start-up
// failure report can be tested. Has no effect unless the variable is set.
constexpr const char* kStartupFailureVariable = "RSNEURON_TEST_STARTUP_FAILURE";

std::unique_ptr<TfrmRSNeuron> CreateForm() {
    if (qEnvironmentVariableIsSet(kStartupFailureVariable)) {
        throw rsn::Exception(qEnvironmentVariable(kStartupFailureVariable).toStdString());
    }
    return std::make_unique<TfrmRSNeuron>();
}

void ReportStartupFailure(const char* className, const std::string& message) {
    std::fprintf(stderr, "Application Error: %s: %s\n", className, message.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
                              QStringLiteral("%1: %2").arg(QString::fromLatin1(className),
                                                           QString::fromStdString(message)));
    }
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/icons/rsneuron-%1.png").arg(size));
    }
    return icon;
}

} // namespace

int main(int argc, char* argv[]) {
    rsn::SetUpFpu();
    QApplication Application(argc, argv); // its title is the executable's name
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.rsneuron.RSNeuron"));
    QCoreApplication::setOrganizationName(QStringLiteral("rsneuron")); // where settings go
    try {
        const std::unique_ptr<TfrmRSNeuron> frmRSNeuron = CreateForm();
        rsn::QuitAfterFirstPaint::InstallIfRequested(frmRSNeuron.get());
        frmRSNeuron->RestoreViews(); // before the window shows: its placing on screen goes on
        frmRSNeuron->show();
        if (argc > 1) {
            // rsneuron FILE (as a file manager opens a run file): ready to play it with Start.
            // A file that cannot be read is reported in a box over the window.
            const QString path = QString::fromLocal8Bit(argv[1]);
            rsn::Guarded([&] { frmRSNeuron->runActions->OpenRunToPlay(path); });
        }
        return QApplication::exec();
    } catch (const rsn::Exception& error) {
        ReportStartupFailure(error.ClassName(), error.Message());
    } catch (const std::exception& error) {
        ReportStartupFailure("Exception", error.what());
    }
    return 1;
}
