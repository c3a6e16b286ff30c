/*
 * Turns a caught exception into one modal report. HandleException() extracts the text;
 * ReportError() releases the mouse, resets the floating-point state and hands caption and text to
 * the installed sink, or to a message box without one. A flag raised meanwhile makes Guarded()
 * skip its handlers, since the box's nested event loop still delivers events.
 */
#include "guard.h"

#include "model/errors.h"
#include "model/fpu.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace rsn {

namespace {

bool reportInProgress = false;
ReportSink reportSink;

QString ErrorMessage(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
        return QString::fromStdString(own->Message());
    }
    return QString::fromLocal8Bit(error.what());
}

void ShowBox(const QString& caption, const QString& text) {
    // The box has no parent so that disabling the program's windows leaves it usable.
    QList<QPointer<QWidget>> disabled;
    // Windows already disabled are not recorded, so they stay disabled after the box closes. A
    // QPointer turns null if its window is destroyed while the box is open.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled.append(window);
        }
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    for (const QPointer<QWidget>& window : disabled) {
        if (window) {
            window->setEnabled(true);
        }
    }
}

} // namespace

bool ReportInProgress() {
    return reportInProgress;
}

void SetReportSink(ReportSink sink) {
    reportSink = std::move(sink);
}

void HandleException(const std::exception& error) {
    ReportError(ErrorMessage(error));
}

void ReportError(const QString& message) {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    SetUpFpu(); // reloads the control word and clears every pending flag

    const QString text = QString::fromStdString(ReportText(message.toStdString()));
    const QString caption = QCoreApplication::applicationName();
    // The destructor lowers the flag even when the sink or the box throws; left raised, it would
    // silence every later guarded handler.
    struct InProgress {
        InProgress() { reportInProgress = true; }
        ~InProgress() { reportInProgress = false; }
        InProgress(const InProgress&) = delete;
        InProgress& operator=(const InProgress&) = delete;
    } inProgress;
    if (reportSink) {
        reportSink(caption, text);
    } else {
        ShowBox(caption, text);
    }
}

} // namespace rsn
