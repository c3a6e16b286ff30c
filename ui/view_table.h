#pragma once
// The table of views: one entry per window beside the main window (its menu text, its shortcut,
// its settings key and how to make it). The entries drive the chart menu's view items, their
// shortcuts, and saving and reopening the views that were open. A new view is one entry.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <span>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class RunSession;
class ViewWindow;

struct ViewEntry {
    const char* menuText;    // with its accelerator, as the chart's menu shows it
    int key;                 // a Qt::Key, pressed with Ctrl
    const char* settingsKey; // where its geometry and whether it was open are kept
    const char* lessonName;  // as a lesson's page names it to open it; null: no page does
    ViewWindow* (*make)(RunSession& session, QWidget* parent);
    const QMetaObject* type; // the class `make` makes
};

std::span<const ViewEntry> ViewTable();

// The views of the table for one session, as windows of `window`: each has an entry in the menu
// and a shortcut on the window, and opens beside the window. A view is made when it is first
// asked for (its menu entry, a lesson's page, a restored start), not before: the program's first
// frame waits for none of them.
class Views : public QObject {
    Q_OBJECT
public:
    Views(RunSession& session, QWidget* ownerWindow, QMenu* menu);
    ~Views() override; // the views go with it
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;

    size_t Count() const { return views.size(); }
    // The view of an entry, made now if it was not yet.
    ViewWindow* View(size_t index);
    // The view of an entry if it has been made, else null.
    ViewWindow* Made(size_t index) const { return views[index]; }
    QAction* Action(size_t index) const { return actions[index]; }
    // The view of a class, made now if it was not yet; null for a class the table lacks.
    template <typename View> View* Find() {
        for (size_t i = 0; i < views.size(); ++i) {
            if (ViewTable()[i].type == &View::staticMetaObject) {
                return static_cast<View*>(this->View(i));
            }
        }
        return nullptr;
    }

    // The view a lesson's page names ("phase", "fi", ...), made now if it was not yet; null for a
    // name no entry has.
    ViewWindow* Named(std::string_view lessonName);

    // Shows a view and brings it to the front; the first time, without a remembered place,
    // beside the window.
    void Open(ViewWindow* view);
    // From now on the views' geometry and whether they are open are kept in the settings; the
    // views that were open when the program last ended open again.
    void Restore();
    // The program ends: the views close, and those open now open again at the next start.
    void CloseAll();

private:
    RunSession& session;
    QWidget* window;
    std::vector<ViewWindow*> views; // null until made
    std::vector<QAction*> actions;
    bool remember = false;
};
