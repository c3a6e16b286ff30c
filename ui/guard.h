#pragma once
// The program's one guard: every handler and every tick runs through Guarded(). Qt does not let
// an exception cross its event loop, so an error that escapes a handler is caught here and shown
// in a modal message box; the handler stays stopped where the error left it, and the program
// goes on. While a box is open no guarded handler runs (ticks must not pile boxes on boxes).

#include <QString>
#include <exception>
#include <functional>

namespace rsn {

// Reports an error that escaped a handler: ends a mouse capture, leaves the floating-point state
// clean, then shows the box (caption: the application's title; critical icon; one OK button;
// the message with the report's "." rule) with the program's windows disabled until OK.
void HandleException(const std::exception& error);
// The same report for an error caught elsewhere (a fault of the session's tick), by its text.
void ReportError(const QString& message);

// True while an error box is open.
bool ReportInProgress();

// Replaces the box with a function that receives the caption and the text (for tests and for
// a program without a display). Pass nullptr to restore the box.
using ReportSink = std::function<void(const QString& caption, const QString& text)>;
void SetReportSink(ReportSink sink);

template <typename Handler> void Guarded(Handler&& handler) {
    if (ReportInProgress()) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

} // namespace rsn
