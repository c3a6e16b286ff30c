/*
 * Connects the chart's menu entries to the session and to files. An entry that needs a file goes
 * through ChooseFile, which opens a dialog, returns at once and later hands the chosen path to a
 * public method that can also be called directly. The saving methods share one order: make the
 * checks that can refuse, open a WholeFile, write, then Commit; a throw before Commit leaves the
 * target as it was. Reading goes through ReadRun, which parses the whole file before the session
 * is touched. Pace, pause and running state belong to the session, whose signals keep the entries
 * in step.
 */
#include "run_actions.h"

#include "export/brian_script.h"
#include "guarded_slot.h"
#include "model/errors.h"
#include "record/run_file.h"
#include "record/steps.h"
#include "session/run_session.h"
#include "svg_module.h"
#include "widgets/data_chart.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

// Written by ChooseFile once a file is chosen, read back by LastFolder for the next dialog.
const char* const kLastFolderKey = "files/lastFolder";

// Marked noreturn because callers rely on it not coming back: RecordedRun and ReadRun go straight
// on to use what they have just checked.
[[noreturn]] void Fail(const QString& text) {
    throw rsn::Exception(text.toStdString());
}

// For messages alone: files are opened by the path as given, while the user reads it with the
// platform's own separators.
QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A file written whole or not at all.
class WholeFile {
public:
    // Opens a temporary file that takes the target's place on Commit. A failure throws out of the
    // constructor, so a WholeFile that exists is open for writing.
    explicit WholeFile(const QString& filePath) : path(filePath), file(filePath) {
        // Cleared before the call, so that an error left by some earlier, unrelated call is not
        // reported as the reason.
        errno = 0;
        if (!file.open(QIODevice::WriteOnly)) {
            Failed(errno);
        }
    }
    QSaveFile& Device() { return file; }
    void Write(std::string_view text) {
        errno = 0;
        // A count below the full size is a failure too, not just -1: the rest of the text would be
        // missing from the file.
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            Failed(errno);
        }
    }
    void Commit() {
        // A short write (a full disk, a size limit) shows only in the flush; commit() alone would
        // put the truncated file in place of the old one.
        errno = 0;
        // The order matters, as the first failure ends the chain before commit() can replace the
        // old file. The middle test catches errors of writers that use Device() directly and
        // report nothing here, such as the PDF writer.
        if (!file.flush() || file.error() != QFileDevice::NoError || !file.commit()) {
            Failed(errno);
        }
    }

private:
    // Picks the most exact reason at hand: the system's error, then the file's own, then a fixed
    // text. The reason is read before cancelWriting(), which changes the file's state, and the
    // throw comes last.
    [[noreturn]] void Failed(int systemError = 0) {
        // A short write leaves its reason only in errno ("Unknown error" on the file).
        const QString why = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                            : file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QStringLiteral("the file could not be written whole");
        file.cancelWriting();
        Fail(QStringLiteral("Cannot save %1: %2").arg(Shown(path), why));
    }
    QString path;
    QSaveFile file;
};

} // namespace

// The chart is the QObject parent and deletes this object with itself. It must already sit in its
// final window, because BuildActions attaches the actions and their shortcuts to the window found
// at this moment.
RunActions::RunActions(RunSession& runSession, TDataChart* chartNeuron, QMenu* menu)
    : QObject(chartNeuron), session(runSession), chart(chartNeuron) {
    session.Channel().Subscribe(this);
    BuildActions(menu);
}

RunActions::~RunActions() {
    // The channel holds a plain pointer to this object, so it has to be taken out before the
    // object goes. The session must therefore outlive the chart's actions.
    session.Channel().Unsubscribe(this);
}

QWidget* RunActions::Window() const {
    return chart->window();
}

const rsn::RunRecorder& RunActions::Recorder() const {
    return session.Recorder();
}

bool RunActions::Playing() const {
    return session.Playing();
}

bool RunActions::ReadyToPlay() const {
    return session.ReadyToPlay();
}

void RunActions::BuildActions(QMenu* menu) {
    QWidget* window = Window();
    // One path for the file and picture entries: the handler runs inside GuardedSlot, so what it
    // throws is shown to the user instead of passing through Qt's event loop. The window owns the
    // action; the menu merely lists it.
    auto add = [this, window, menu](const QString& text, const QKeySequence& keys,
                                    std::function<void()> handler) {
        auto* action = new QAction(text, window);
        action->setShortcut(keys);
        // The program's shortcut, made once: it works in every window of the program (a
        // focused text control keeps its own Copy), menu closed.
        action->setShortcutContext(Qt::ApplicationShortcut);
        menu->addAction(action);
        window->addAction(action);
        connect(action, &QAction::triggered, this, rsn::GuardedSlot(std::move(handler)));
        return action;
    };
    // The menu may come with entries of its own; the separator is left out when it would stand
    // first.
    if (!menu->isEmpty()) {
        menu->addSeparator();
    }
    actCopyPicture = add(QStringLiteral("&Copy Picture"), QKeySequence::Copy,
                         [this] { QApplication::clipboard()->setImage(ChartPicture()); });
    actSavePicture = add(QStringLiteral("Save &Picture…"), QKeySequence(), [this] {
        ChooseFile(true, QStringLiteral("Save Picture"),
                   QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"),
                   QStringLiteral("rsneuron.png"), &RunActions::SavePictureTo);
    });
    menu->addSeparator();
    actExportData =
        add(QStringLiteral("&Export Data…"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
            ChooseFile(true, QStringLiteral("Export Data"), QStringLiteral("CSV table (*.csv)"),
                       QStringLiteral("rsneuron-run.csv"), &RunActions::ExportDataTo);
        });
    actSaveRun = add(QStringLiteral("&Save Run…"), QKeySequence::Save, [this] {
        ChooseFile(true, QStringLiteral("Save Run"), QStringLiteral("rsneuron run (*.rsnrun)"),
                   QStringLiteral("run.rsnrun"), &RunActions::SaveRunTo);
    });
    actExportBrian = add(QStringLiteral("Export to B&rian 2…"), QKeySequence(), [this] {
        ChooseFile(true, QStringLiteral("Export to Brian 2"),
                   QStringLiteral("Python script (*.py)"), QStringLiteral("rsneuron_run.py"),
                   &RunActions::ExportBrianTo);
    });
    actPlayRun = add(QStringLiteral("P&lay Run…"), QKeySequence::Open, [this] {
        ChooseFile(false, QStringLiteral("Play Run"),
                   QStringLiteral("rsneuron run (*.rsnrun);;All files (*)"), QString(),
                   &RunActions::PlayRunFrom);
    });
    BuildPaceActions(menu);
    // Must come after the export and save actions are made, since it uses their pointers without a
    // test. Play Run is not among them and stays enabled.
    UpdateEnabled();
}

void RunActions::BuildPaceActions(QMenu* menu) {
    QWidget* window = Window();
    menu->addSeparator();
    actPause = new QAction(QStringLiteral("P&ause"), window);
    // A checkable action flips its mark before it emits triggered, so the handler below receives
    // the state the user asks for, not the one being left.
    actPause->setCheckable(true);
    // Ctrl+Space may belong to an input method: the Pause key does the same.
    actPause->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Space), QKeySequence(Qt::Key_Pause)});
    actSingleStep = new QAction(QStringLiteral("Sin&gle Step"), window);
    actSingleStep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    for (QAction* action : {actPause, actSingleStep}) {
        action->setShortcutContext(Qt::ApplicationShortcut); // in every window of the program
        action->setShortcutVisibleInContextMenu(true);
        menu->addAction(action);
        window->addAction(action);
    }
    connect(actPause, &QAction::triggered, this,
            rsn::GuardedSlot([this](bool checked) { session.SetPaused(checked); }));
    connect(actSingleStep, &QAction::triggered, this,
            rsn::GuardedSlot([this] { session.SingleStep(); }));
    menuSpeed = menu->addMenu(QStringLiteral("Spee&d"));
    menuSpeed->setAccessibleName(QStringLiteral("Speed menu"));
    auto* paces = new QActionGroup(menuSpeed);
    // Paces are whole tenths, which compare exactly where fractions might not: 5 is shown as ×0.5
    // and 10 as ×1. The number is also kept as the action's data, for finding the entry again when
    // the pace changes.
    for (const int tenths : RunSession::kPaces) {
        QAction* pace = menuSpeed->addAction(QStringLiteral("×%1").arg(tenths / 10.0));
        pace->setCheckable(true);
        pace->setChecked(tenths == session.PaceTenths());
        pace->setData(tenths);
        paces->addAction(pace);
        connect(pace, &QAction::triggered, this,
                rsn::GuardedSlot([this, tenths] { session.SetPaceTenths(tenths); }));
    }
    // The pace can change from elsewhere, so the marks follow the session's signal. setChecked()
    // emits toggled but not triggered, so this does not call SetPaceTenths again.
    connect(&session, &RunSession::PaceChanged, this, [this](int tenths) {
        for (QAction* pace : menuSpeed->actions()) {
            pace->setChecked(pace->data().toInt() == tenths);
        }
    });
    // The submenu opens at the present pace: its active item is the checked one. Made active once
    // the menu is up, after a menu opened from the keyboard has made its first item active.
    connect(menuSpeed, &QMenu::aboutToShow, this, [this] {
        // A zero timer runs after the events now being handled. The menu is its context, so the
        // call is dropped if the menu is destroyed first, and isVisible() covers a menu closed in
        // the meantime.
        QTimer::singleShot(0, menuSpeed, [this] {
            for (QAction* pace : menuSpeed->actions()) {
                if (pace->isChecked() && menuSpeed->isVisible()) {
                    menuSpeed->setActiveAction(pace);
                }
            }
        });
    });
    // Here too the signal sets the mark without emitting triggered, so SetPaused is not called
    // back. The two lines after these connections set the present state, as signals tell of later
    // changes alone.
    connect(&session, &RunSession::PausedChanged, actPause, &QAction::setChecked);
    connect(&session, &RunSession::RunningChanged, actPause, &QAction::setEnabled);
    actPause->setChecked(session.Paused());
    actPause->setEnabled(session.Running());
}

void RunActions::UpdateEnabled() {
    // A run with at least one step can be exported and saved.
    const rsn::RunRecorder& recorder = session.Recorder();
    const bool recorded = recorder.HasRun() && recorder.Record().steps > 0;
    actExportData->setEnabled(recorded);
    actSaveRun->setEnabled(recorded);
    actExportBrian->setEnabled(recorded);
}

QString RunActions::LastFolder() {
    const QString folder = QSettings().value(kLastFolderKey).toString();
    // A remembered folder may have been deleted or be on a drive now gone; the home folder is used
    // then.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// Saving and opening share this dialog. The handler is a pointer to one of the methods taking a
// path, called later from the fileSelected slot; a cancelled dialog calls nothing.
void RunActions::ChooseFile(bool saving, const QString& caption, const QString& filters,
                            const QString& name, void (RunActions::*handler)(const QString&)) {
    auto* dialog = new QFileDialog(Window(), caption, LastFolder(), filters);
    dialog->setObjectName(QStringLiteral("runFileDialog"));
    dialog->setAccessibleName(caption);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The same dialog on every desktop, and one that tests can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (saving) {
        dialog->selectFile(name);
        // A name typed without its suffix gets that of the chosen type.
        auto suffixOf = [](const QString& filter) {
            // "PNG picture (*.png)" gives "png)" after the first cut and "png" after the second.
            // This expects a filter with a single "*." pattern, as the saving callers pass.
            return filter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0);
        };
        // The dialog starts on the first filter, and filterSelected reports changes from there, so
        // the first suffix is set by hand.
        dialog->setDefaultSuffix(suffixOf(filters.section(QStringLiteral(";;"), 0, 0)));
        connect(dialog, &QFileDialog::filterSelected, dialog,
                [dialog, suffixOf](const QString& filter) {
                    dialog->setDefaultSuffix(suffixOf(filter));
                });
    }
    connect(dialog, &QFileDialog::fileSelected, this,
            rsn::GuardedSlot([this, handler](const QString& path) {
                // Stored before the handler runs, so the folder is remembered even when the save
                // or the reading then fails.
                QSettings().setValue(kLastFolderKey, QFileInfo(path).absolutePath());
                (this->*handler)(path);
            }));
    // open() does not wait for an answer. A run may go on, stop or start while the dialog is up,
    // which is why the handlers look at the record anew.
    dialog->open();
}

QImage RunActions::ChartPicture() const {
    const qreal ratio = Window()->devicePixelRatioF();
    // The image has device pixels but is painted in the chart's own units: a chart of 400 by 300
    // at ratio 2 makes 800 by 600 pixels, and setDevicePixelRatio() scales the painter to match.
    // QImage leaves new pixels unset, so Paint has to cover the whole area.
    QImage image(chart->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    chart->Paint(painter);
    return image;
}

void RunActions::SavePictureTo(const QString& path) {
    // Lower case, so that "Chart.PNG" is taken as a PNG. An unknown suffix is refused before a
    // WholeFile is opened.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") &&
        suffix != QLatin1String("pdf")) {
        Fail(QStringLiteral("Cannot save %1: a picture is saved as .png, .svg or .pdf")
                 .arg(Shown(path)));
    }
    WholeFile file(path);
    if (suffix == QLatin1String("png")) {
        if (!ChartPicture().save(&file.Device(), "PNG")) {
            Fail(
                QStringLiteral("Cannot save %1: %2").arg(Shown(path), file.Device().errorString()));
        }
    } else if (suffix == QLatin1String("svg")) {
        // The writer's error does not go out as it is: it is thrown again with the path in front,
        // in the same form as the other save failures.
        try {
            rsn::WriteSvg(
                file.Device(),
                {chart->size(), Window()->windowTitle(), QStringLiteral("The chart of rsneuron")},
                [this](QPainter& painter) { chart->Paint(painter); });
        } catch (const rsn::Exception& error) {
            Fail(QStringLiteral("Cannot save %1: %2")
                     .arg(Shown(path), QString::fromStdString(error.Message())));
        }
    } else {
        // The painter and then the writer are destroyed at the end of this block, which finishes
        // the document in the device. Commit must stay outside the block, or the end of the PDF
        // would be missing.
        QPdfWriter pdf(&file.Device());
        pdf.setResolution(72); // a pixel of the chart is a point of the page
        pdf.setPageSize(QPageSize(QSizeF(chart->size()), QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        pdf.setTitle(Window()->windowTitle());
        QPainter painter(&pdf);
        chart->Paint(painter);
    }
    file.Commit();
}

const rsn::RunRecord& RunActions::RecordedRun() const {
    const rsn::RunRecorder& recorder = session.Recorder();
    // The same test that enables the menu entries, made again because the public methods can be
    // called without the menu and the run may have changed while a dialog was open.
    if (!recorder.HasRun() || recorder.Record().steps == 0) {
        Fail(QStringLiteral("There is no run to keep yet: press Start first"));
    }
    return recorder.Record();
}

void RunActions::ExportDataTo(const QString& path) {
    // Fetched before the file is opened, so a refusal creates nothing on disk.
    const rsn::RunRecord& run = RecordedRun();
    WholeFile file(path);
    // The table goes out piece by piece. A failed Write throws through WriteReplayCsv, and the
    // uncommitted file is dropped.
    rsn::WriteReplayCsv(run, [&file](std::string_view text) { file.Write(text); });
    file.Commit();
}

void RunActions::SaveRunTo(const QString& path) {
    // The whole text is made first, so an error in making it comes before the file is opened.
    const std::string text = rsn::RunFileText(RecordedRun());
    WholeFile file(path);
    file.Write(text);
    file.Commit();
}

void RunActions::ExportBrianTo(const QString& path) {
    const rsn::RunRecord& run = RecordedRun();
    // Some runs cannot be turned into a script; the reason comes back as text and is thrown before
    // the script is built.
    if (const auto refusal = rsn::BrianExportRefusal(run)) {
        Fail(QStringLiteral("The run cannot be exported to Brian 2: %1")
                 .arg(QString::fromStdString(*refusal)));
    }
    const std::string text = rsn::BrianScript(rsn::StartModel(run), run);
    WholeFile file(path);
    file.Write(text);
    file.Commit();
}

rsn::RunRecord RunActions::ReadRun(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot read %1: %2").arg(Shown(path), file.errorString()));
    }
    const QByteArray text = file.readAll();
    // readAll() returns what it got even when reading broke off, so the error state is what tells
    // a short text from a whole one.
    if (file.error() != QFileDevice::NoError) {
        Fail(QStringLiteral("Cannot read %1: %2").arg(Shown(path), file.errorString()));
    }
    const rsn::RunFileReading reading =
        rsn::ReadRunFile(std::string_view(text.constData(), size_t(text.size())));
    // An empty record means the text was refused; the line and the reason then tell the user where
    // and why.
    if (!reading.record) {
        Fail(QStringLiteral("%1 is not a run file that can be played: line %2: %3")
                 .arg(Shown(path))
                 .arg(reading.line)
                 .arg(QString::fromStdString(reading.reason)));
    }
    return *reading.record;
}

void RunActions::PlayRunFrom(const QString& path) {
    // ReadRun throws on a bad file before Play is called, so a run that goes on is not stopped for
    // a file that cannot be played.
    Play(ReadRun(path));
}

void RunActions::OpenRunToPlay(const QString& path) {
    // As in PlayRunFrom, a file that is refused throws before the session is changed.
    session.Arm(ReadRun(path));
}

void RunActions::Play(const rsn::RunRecord& run) {
    session.Play(run);
}

void RunActions::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    UpdateEnabled();
}

void RunActions::Stepped(const rsn::RunSample& sample) {
    // The first step is what makes a run worth saving. Later steps would give the same answer, so
    // the work is not repeated for them.
    if (sample.step == 1) {
        UpdateEnabled();
    }
}

void RunActions::RunStopped(uint64_t /*steps*/) {
    UpdateEnabled();
}
