#pragma once
// The table of views: one entry per window beside the main window (its menu text, its shortcut,
// its settings key and how to make it). The entries drive the chart menu's view items, their
// shortcuts, and saving and reopening the views that were open. A new view is one entry.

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
};

std::span<const ViewEntry> ViewTable();

// The views of the table, made for one session as windows of `window`: each has an entry in the
// menu and a shortcut on the window, and opens beside the window.
class Views : public QObject {
    Q_OBJECT
public:
    Views(RunSession& session, QWidget* window, QMenu* menu);
    ~Views() override; // the views go with it
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;

    size_t Count() const { return views.size(); }
    ViewWindow* View(size_t index) const { return views[index]; }
    QAction* Action(size_t index) const { return actions[index]; }
    // The view of a class, or null.
    template <typename View> View* Find() const {
        for (ViewWindow* view : views) {
            if (auto* found = qobject_cast<View*>(view)) {
                return found;
            }
        }
        return nullptr;
    }

    // The view a lesson's page names ("phase"), or null.
    ViewWindow* Named(std::string_view lessonName) const;
    // Shows a view and brings it to the front; the first time, without a remembered place,
    // beside the window.
    void Open(ViewWindow* view);
    // From now on the views' geometry and whether they are open are kept in the settings; the
    // views that were open when the program last ended open again.
    void Restore();
    // The program ends: the views close, and those open now open again at the next start.
    void CloseAll();

private:
    QWidget* window;
    std::vector<ViewWindow*> views;
    std::vector<QAction*> actions;
    bool remember = false;
};
