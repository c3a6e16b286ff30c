#include "view_table.h"

#include "bifurcation_window.h"
#include "fi_curve_window.h"
#include "guarded_slot.h"
#include "lesson_window.h"
#include "neuron_window.h"
#include "phase_plane_window.h"
#include "placement.h"
#include "protocol_window.h"
#include "session/run_session.h"
#include "window_frame.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSettings>

namespace {

// Set on a view once it has a place on the screen (remembered, or chosen at its first opening).
const char* const kPlacedProperty = "rsnPlaced";

template <typename View> ViewWindow* Make(RunSession& session, QWidget* parent) {
    return new View(session, parent);
}

// Each accelerator differs from the others of the chart's menu (n is the phase plane's).
const ViewEntry kViews[] = {
    {"Phase Pla&ne", Qt::Key_P, "views/phasePlane", "phase", &Make<PhasePlaneWindow>,
     &PhasePlaneWindow::staticMetaObject},
    {"f-&I Curve", Qt::Key_F, "views/fiCurve", "fi", &Make<FiCurveWindow>,
     &FiCurveWindow::staticMetaObject},
    {"&Bifurcation", Qt::Key_B, "views/bifurcation", "bifurcation", &Make<BifurcationWindow>,
     &BifurcationWindow::staticMetaObject},
    {"Ne&uron", Qt::Key_N, "views/neuron", "neuron", &Make<NeuronWindow>,
     &NeuronWindow::staticMetaObject},
    {"Pro&tocol", Qt::Key_T, "views/protocol", "protocol", &Make<ProtocolWindow>,
     &ProtocolWindow::staticMetaObject},
    {"Lesson &Window", Qt::Key_L, "views/lesson", nullptr, &Make<LessonWindow>,
     &LessonWindow::staticMetaObject},
};

} // namespace

std::span<const ViewEntry> ViewTable() {
    return kViews;
}

Views::Views(RunSession& runSession, QWidget* ownerWindow, QMenu* menu)
    : QObject(ownerWindow), session(runSession), window(ownerWindow) {
    if (!menu->isEmpty()) {
        menu->addSeparator();
    }
    for (size_t i = 0; i < ViewTable().size(); ++i) {
        const ViewEntry& entry = ViewTable()[i];
        views.push_back(nullptr);
        QAction* action = menu->addAction(QString::fromLatin1(entry.menuText));
        actions.push_back(action);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(entry.key)));
        action->setShortcutVisibleInContextMenu(true);
        // The program's shortcut, made once: it works in every window of the program.
        action->setShortcutContext(Qt::ApplicationShortcut);
        window->addAction(action);
        connect(action, &QAction::triggered, this, rsn::GuardedSlot([this, i] { Open(View(i)); }));
    }
}

Views::~Views() {
    for (ViewWindow* view : views) {
        delete view;
    }
}

ViewWindow* Views::View(size_t index) {
    if (views[index] != nullptr) {
        return views[index];
    }
    const ViewEntry& entry = ViewTable()[index];
    ViewWindow* view = entry.make(session, window);
    views[index] = view;
    // Made when first asked for, perhaps during a run: it follows that run from here on, as if it
    // had heard the run start.
    if (session.Running()) {
        const rsn::NeuronModel& model = session.Model();
        view->RunStarted(model.I_, model.LastV, model.LastU);
    }
    const QString key = QString::fromLatin1(entry.settingsKey);
    connect(view, &ViewWindow::Closed, this, [this, view, key] {
        if (remember) {
            QSettings settings;
            SaveViewState(settings, view, key, false);
        }
    });
    if (auto* lesson = qobject_cast<LessonWindow*>(view)) {
        lesson->SetViews(this); // its pages open views and lock their controls
    }
    return view;
}

ViewWindow* Views::Named(std::string_view lessonName) {
    const auto table = ViewTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].lessonName != nullptr && table[i].lessonName == lessonName) {
            return View(i);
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
            if (other != nullptr) {
                others.append(other);
            }
        }
        view->ensurePolished(); // its least size in the style it is shown in
        rsn::PlaceViewBeside(view, window, others);
    }
    rsn::KeepOnScreen::Install(view);
    view->show();
    view->raise();
    view->activateWindow();
}

void Views::Restore() {
    remember = true;
    // The views open at the last end open again; each at its remembered place while that lies on
    // a present screen and covers neither the window nor another of them, else beside the window.
    std::vector<size_t> reopened;
    std::vector<size_t> remembered;
    QList<QRect> frames;
    QList<QSize> minimums;
    QMargins margins;
    for (size_t i = 0; i < views.size(); ++i) {
        const SavedView saved = ReadViewState(QString::fromLatin1(ViewTable()[i].settingsKey));
        if (!saved.open) {
            continue;
        }
        reopened.push_back(i);
        if (!saved.frame.isEmpty() && rsn::LiesOnPresentScreens(saved.frame)) {
            remembered.push_back(i);
            frames.append(saved.frame);
            ViewWindow* view = View(i);
            view->ensurePolished();
            minimums.append(view->minimumSizeHint().expandedTo(view->minimumSize()));
            margins = QMargins(saved.client.left() - saved.frame.left(),
                               saved.client.top() - saved.frame.top(),
                               saved.frame.right() - saved.client.right(),
                               saved.frame.bottom() - saved.client.bottom());
        }
    }
    if (const QScreen* display = window->screen(); display != nullptr && !frames.isEmpty()) {
        // The window is not shown yet: its frame as it will be, kept on its screen.
        const QRect available = display->availableGeometry();
        QRect anchor = window->geometry().marginsAdded(margins);
        anchor.moveTopLeft(rsn::FitInside(available, anchor));
        const QList<QRect> placed = rsn::Unpiled(available, anchor, frames, margins, minimums);
        for (qsizetype k = 0; k < placed.size(); ++k) {
            ViewWindow* view = View(remembered[size_t(k)]);
            view->setGeometry(placed[k].marginsRemoved(margins));
            view->setProperty(kPlacedProperty, true);
        }
    }
    for (const size_t i : reopened) {
        if (auto* lesson = qobject_cast<LessonWindow*>(View(i))) {
            lesson->ReopenLesson(); // with the lesson and the page it showed
        }
        if (!View(i)->property(kPlacedProperty).toBool()) {
            Open(View(i)); // beside the window
        } else {
            rsn::KeepOnScreen::Install(View(i));
            View(i)->show();
        }
    }
}

void Views::CloseAll() {
    std::vector<bool> open;
    for (ViewWindow* view : views) {
        open.push_back(view != nullptr && view->isVisible());
    }
    const bool remembering = remember;
    remember = false; // each view's close is saved below, all at once
    for (ViewWindow* view : views) {
        if (view != nullptr) {
            view->close();
        }
    }
    if (remembering) {
        QSettings settings;
        for (size_t i = 0; i < views.size(); ++i) {
            const QString key = QString::fromLatin1(ViewTable()[i].settingsKey);
            if (views[i] != nullptr) {
                SaveViewState(settings, views[i], key, open[i]);
            } else if (settings.value(key + QStringLiteral("/open"), false).toBool()) {
                settings.setValue(key + QStringLiteral("/open"), false);
            }
        }
    }
}
