// The program block: the application object, the main window, the event loop.
#include "first_paint_probe.h"
#include "lesson/lesson_file.h"
#include "model/errors.h"
#include "model/fpu.h"
#include "ui/first_event.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/run_actions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#ifdef RSNEURON_WITH_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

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
    // The sizes a window manager shows; the larger ones of the installed icons are for menus and
    // launchers, which read them from their files.
    for (const int size : {16, 32, 48}) {
        // Read as PNG, which Qt reads itself: a reader left to find the format asks every
        // image-format plugin first (loading each one, and the SVG library) before its own.
        QImageReader reader(QStringLiteral(":/icons/rsneuron-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

// The exit code of a command line the program does not understand, as other command-line tools.
constexpr int kUsageExitCode = 2;

struct CommandLine {
    std::optional<int> exitCode; // set when the program ends here (help, version, bad usage)
    QString runFile;             // empty when none is given
};

// Reads the arguments that QApplication left: --help, --version and an optional run file.
CommandLine ParseCommandLine() {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A regular-spiking cortical neuron, simulated and shown live."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A run file (.rsnrun), ready to play with Start, or "
                       "a lesson (.lesson), opened on its panel."),
        QStringLiteral("[FILE]"));
    CommandLine result;
    const QString name = QCoreApplication::applicationName();
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s: %s Try '%s --help'.\n", qPrintable(name),
                     qPrintable(parser.errorText()), qPrintable(name));
        result.exitCode = kUsageExitCode;
    } else if (parser.isSet(QStringLiteral("help-all"))) {
        parser.process(QCoreApplication::arguments()); // prints Qt's options too, and exits with 0
    } else if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        result.exitCode = 0;
    } else if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(name),
                    qPrintable(QCoreApplication::applicationVersion()));
        result.exitCode = 0;
    } else if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "%s: one run file at most. Try '%s --help'.\n", qPrintable(name),
                     qPrintable(name));
        result.exitCode = kUsageExitCode;
    } else if (!parser.positionalArguments().isEmpty()) {
        result.runFile = parser.positionalArguments().constFirst();
    }
    return result;
}

// A lesson file by its name, or by its first line (a lesson saved under another name).
bool IsLessonFile(const QString& path) {
    if (path.endsWith(QStringLiteral(".lesson"), Qt::CaseInsensitive)) {
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header(rsn::lesson::kLessonHeader.data(),
                            qsizetype(rsn::lesson::kLessonHeader.size()));
    const QByteArray first = file.readLine(256).trimmed();
    return first == header;
}

// The system's font configuration, loaded on another core while the application connects to the
// display: the window's first text needs it, and loading it takes milliseconds that the first
// frame would otherwise wait for. Fontconfig is thread-safe, and Qt finds it loaded. Without a
// thread to spare, Qt loads it when the first text needs it, as it otherwise does.
std::jthread LoadFontConfigurationAside() {
#ifdef RSNEURON_WITH_FONTCONFIG
    try {
        return std::jthread([] { FcInit(); });
    } catch (const std::system_error&) {
        return {};
    }
#else
    return {};
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    rsn::SetUpFpu();
    const std::jthread fontConfiguration = LoadFontConfigurationAside();
    QApplication Application(argc, argv); // its title is the executable's name
    QCoreApplication::setApplicationVersion(QStringLiteral(RSNEURON_VERSION));
    const CommandLine commandLine = ParseCommandLine();
    if (commandLine.exitCode) {
        return *commandLine.exitCode;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.rsneuron.RSNeuron"));
    QCoreApplication::setOrganizationName(QStringLiteral("rsneuron")); // where settings go
    try {
        const std::unique_ptr<TfrmRSNeuron> frmRSNeuron = CreateForm();
        // The window icon once the first frame is painted: the icon is no part of that frame, and
        // reading it (and sending its pixels to the window system) would only delay it.
        rsn::OnFirstEvent(frmRSNeuron.get(), QEvent::Paint, [] {
            QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(ApplicationIcon()); });
        });
        rsn::QuitAfterFirstPaint::InstallIfRequested(frmRSNeuron.get());
        frmRSNeuron->RestoreViews(); // before the window shows: its placing on screen goes on
        frmRSNeuron->show();
        if (!commandLine.runFile.isEmpty() && IsLessonFile(commandLine.runFile)) {
            // rsneuron LESSON: the lesson on its panel. A file refused is reported in a box
            // over the window, with its line and reason.
            rsn::Guarded([&] { frmRSNeuron->OpenLesson(commandLine.runFile); });
        } else if (!commandLine.runFile.isEmpty()) {
            // rsneuron FILE (as a file manager opens a run file): ready to play it with Start.
            // A file that cannot be read is reported in a box over the window.
            rsn::Guarded([&] { frmRSNeuron->runActions->OpenRunToPlay(commandLine.runFile); });
        }
        return QApplication::exec();
    } catch (const rsn::Exception& error) {
        ReportStartupFailure(error.ClassName(), error.Message());
    } catch (const std::exception& error) {
        ReportStartupFailure("Exception", error.what());
    }
    return 1;
}
