#include "view_table.h"

#include "guard.h"
#include "lesson_panel.h"
#include "neuron_window.h"
#include "placement.h"
#include "protocol_window.h"
#include "view_windows.h"

#include <QAction>
#include <QMenu>

namespace {

// Set on a view once it has a place on the screen (remembered, or chosen at its first opening).
const char* const kPlacedProperty = "rsnPlaced";

template <typename View> TViewWindow* Make(RunSession& session, QWidget* parent) {
    return new View(session, parent);
}

// Each accelerator differs from the others of the chart's menu (n is the phase plane's).
const ViewEntry kViews[] = {
    {"Phase Pla&ne", Qt::Key_P, "views/phasePlane", "phase", &Make<TfrmPhasePlane>},
    {"f-&I Curve", Qt::Key_F, "views/fiCurve", "fi", &Make<TfrmFiCurve>},
    {"&Bifurcation", Qt::Key_B, "views/bifurcation", "bifurcation", &Make<TfrmBifurcation>},
    {"Ne&uron", Qt::Key_N, "views/neuron", "neuron", &Make<TfrmNeuron>},
    {"Pro&tocol", Qt::Key_T, "views/protocol", "protocol", &Make<TfrmProtocol>},
    {"Lesson &Window", Qt::Key_L, "views/lesson", nullptr, &Make<TfrmLesson>},
};

} // namespace

std::span<const ViewEntry> ViewTable() {
    return kViews;
}

TViews::TViews(RunSession& session, QWidget* window, QMenu* menu)
    : QObject(window), window_(window) {
    if (!menu->isEmpty()) {
        menu->addSeparator();
    }
    for (const ViewEntry& entry : ViewTable()) {
        TViewWindow* view = entry.make(session, window);
        views_.push_back(view);
        QAction* action = menu->addAction(QString::fromLatin1(entry.menuText));
        actions_.push_back(action);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(entry.key)));
        action->setShortcutVisibleInContextMenu(true);
        // The program's shortcut, made once: it works in every window of the program.
        action->setShortcutContext(Qt::ApplicationShortcut);
        window->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, view] { rsn::Guarded([this, view] { Open(view); }); });
        const QString key = QString::fromLatin1(entry.settingsKey);
        connect(view, &TViewWindow::Closed, this, [this, view, key] {
            if (remember_) {
                SaveViewState(view, key, false);
            }
        });
    }
    if (auto* lesson = Find<TfrmLesson>()) {
        lesson->SetViews(this); // its pages open views and lock their controls
    }
}

TViews::~TViews() {
    for (TViewWindow* view : views_) {
        delete view;
    }
}

TViewWindow* TViews::Named(std::string_view lessonName) const {
    const auto table = ViewTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].lessonName != nullptr && table[i].lessonName == lessonName) {
            return views_[i];
        }
    }
    return nullptr;
}

void TViews::Open(TViewWindow* view) {
    // The first time, without a remembered place: beside the window, clear of it and of the
    // other open views.
    if (!view->property(kPlacedProperty).toBool()) {
        view->setProperty(kPlacedProperty, true);
        QList<const QWidget*> others;
        for (const TViewWindow* other : views_) {
            others.append(other);
        }
        rsn::PlaceViewBeside(view, window_, others);
    }
    rsn::KeepOnScreen::Install(view);
    view->show();
    view->raise();
    view->activateWindow();
}

void TViews::Restore() {
    remember_ = true;
    for (size_t i = 0; i < views_.size(); ++i) {
        bool placed = false;
        if (RestoreViewGeometry(views_[i], QString::fromLatin1(ViewTable()[i].settingsKey),
                                &placed)) {
            if (auto* lesson = qobject_cast<TfrmLesson*>(views_[i])) {
                lesson->ReopenLesson(); // with the lesson and the page it showed
            }
            rsn::KeepOnScreen::Install(views_[i]);
            views_[i]->show();
        }
        views_[i]->setProperty(kPlacedProperty, placed);
    }
}

void TViews::CloseAll() {
    std::vector<bool> open;
    for (TViewWindow* view : views_) {
        open.push_back(view->isVisible());
    }
    for (TViewWindow* view : views_) {
        view->close();
    }
    if (remember_) {
        for (size_t i = 0; i < views_.size(); ++i) {
            SaveViewState(views_[i], QString::fromLatin1(ViewTable()[i].settingsKey), open[i]);
        }
    }
}
