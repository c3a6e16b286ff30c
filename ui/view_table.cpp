#include "view_table.h"

#include "bifurcation_window.h"
#include "fi_curve_window.h"
#include "guarded_slot.h"
#include "lesson_panel.h"
#include "neuron_window.h"
#include "phase_plane_window.h"
#include "placement.h"
#include "protocol_window.h"

#include <QAction>
#include <QMenu>

namespace {

// Set on a view once it has a place on the screen (remembered, or chosen at its first opening).
const char* const kPlacedProperty = "rsnPlaced";

template <typename View> ViewWindow* Make(RunSession& session, QWidget* parent) {
    return new View(session, parent);
}

// Each accelerator differs from the others of the chart's menu (n is the phase plane's).
const ViewEntry kViews[] = {
    {"Phase Pla&ne", Qt::Key_P, "views/phasePlane", "phase", &Make<PhasePlaneWindow>},
    {"f-&I Curve", Qt::Key_F, "views/fiCurve", "fi", &Make<FiCurveWindow>},
    {"&Bifurcation", Qt::Key_B, "views/bifurcation", "bifurcation", &Make<BifurcationWindow>},
    {"Ne&uron", Qt::Key_N, "views/neuron", "neuron", &Make<NeuronWindow>},
    {"Pro&tocol", Qt::Key_T, "views/protocol", "protocol", &Make<ProtocolWindow>},
    {"Lesson &Window", Qt::Key_L, "views/lesson", nullptr, &Make<LessonWindow>},
};

} // namespace

std::span<const ViewEntry> ViewTable() {
    return kViews;
}

Views::Views(RunSession& session, QWidget* ownerWindow, QMenu* menu)
    : QObject(ownerWindow), window(ownerWindow) {
    if (!menu->isEmpty()) {
        menu->addSeparator();
    }
    for (const ViewEntry& entry : ViewTable()) {
        ViewWindow* view = entry.make(session, window);
        views.push_back(view);
        QAction* action = menu->addAction(QString::fromLatin1(entry.menuText));
        actions.push_back(action);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(entry.key)));
        action->setShortcutVisibleInContextMenu(true);
        // The program's shortcut, made once: it works in every window of the program.
        action->setShortcutContext(Qt::ApplicationShortcut);
        window->addAction(action);
        connect(action, &QAction::triggered, this, rsn::GuardedSlot([this, view] { Open(view); }));
        const QString key = QString::fromLatin1(entry.settingsKey);
        connect(view, &ViewWindow::Closed, this, [this, view, key] {
            if (remember) {
                SaveViewState(view, key, false);
            }
        });
    }
    if (auto* lesson = Find<LessonWindow>()) {
        lesson->SetViews(this); // its pages open views and lock their controls
    }
}

Views::~Views() {
    for (ViewWindow* view : views) {
        delete view;
    }
}

ViewWindow* Views::Named(std::string_view lessonName) const {
    const auto table = ViewTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].lessonName != nullptr && table[i].lessonName == lessonName) {
            return views[i];
        }
    }
    return nullptr;
}

void Views::Open(ViewWindow* view) {
    // The first time, without a remembered place: beside the window, clear of it and of the
    // other open views.
    if (!view->property(kPlacedProperty).toBool()) {
        view->setProperty(kPlacedProperty, true);
        QList<const QWidget*> others;
        for (const ViewWindow* other : views) {
            others.append(other);
        }
        rsn::PlaceViewBeside(view, window, others);
    }
    rsn::KeepOnScreen::Install(view);
    view->show();
    view->raise();
    view->activateWindow();
}

void Views::Restore() {
    remember = true;
    for (size_t i = 0; i < views.size(); ++i) {
        bool placed = false;
        if (RestoreViewGeometry(views[i], QString::fromLatin1(ViewTable()[i].settingsKey),
                                &placed)) {
            if (auto* lesson = qobject_cast<LessonWindow*>(views[i])) {
                lesson->ReopenLesson(); // with the lesson and the page it showed
            }
            rsn::KeepOnScreen::Install(views[i]);
            views[i]->show();
        }
        views[i]->setProperty(kPlacedProperty, placed);
    }
}

void Views::CloseAll() {
    std::vector<bool> open;
    for (ViewWindow* view : views) {
        open.push_back(view->isVisible());
    }
    for (ViewWindow* view : views) {
        view->close();
    }
    if (remember) {
        for (size_t i = 0; i < views.size(); ++i) {
            SaveViewState(views[i], QString::fromLatin1(ViewTable()[i].settingsKey), open[i]);
        }
    }
}
