#pragma once
// The Lesson panel: a lesson's pages one at a time, with Back and Next; each page's text, its
// question with its choices or a number field, and its tasks with their state measured on the
// live run. Showing a page sets the session up as the page says (the neuron at rest, the current,
// the protocol, the slider's range), opens the views it names and locks the controls it names:
// the slider, the Neuron window's cell class or parameters, the Protocol window's Apply buttons.
// How far the student got in each lesson (the pages whose tasks were all met, the last page
// shown) is kept in the settings and taken up again.

#include "lesson/lesson.h"
#include "lesson/measures.h"
#include "view_window.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;
class Views;

// A lesson that comes with the program: its resource path (":/lessons/01-rest.lesson") and title.
struct BuiltinLesson {
    QString path;
    QString title;
};
// In the order of their file names; a built-in file the reader refuses is left out.
const std::vector<BuiltinLesson>& BuiltinLessons();

// Reads a lesson file whole; a file that cannot be read or that the reader refuses throws the
// program's error naming the file, the line and the reason.
rsn::lesson::Lesson ReadLesson(const QString& path);

// A page's text as rich text: paragraphs, list items and *emphasis*, everything else escaped.
QString PageHtml(const std::vector<std::string>& text);

class LessonWindow : public ViewWindow {
    Q_OBJECT
public:
    LessonWindow(RunSession& session, QWidget* parent);

    QLabel* lblTitle = nullptr;
    QLabel* lblPage = nullptr; // "Page 2 of 5: TITLE"
    QTextBrowser* txtPage = nullptr;
    QGroupBox* grpQuestion = nullptr;
    QButtonGroup* choices = nullptr; // one radio button per choice, id = its index
    QLineEdit* edtNumber = nullptr;
    QPushButton* btnAnswer = nullptr;
    QLabel* lblAnswer = nullptr; // the answer given, right or wrong
    QLabel* lblHint = nullptr;   // after a wrong answer
    QGroupBox* grpTasks = nullptr;
    std::vector<QLabel*> taskLabels; // one per task of the page
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QLabel* lblEnd = nullptr; // on the last page: "The last page: the lesson is complete."

    // The views the pages open, and whose controls they lock.
    void SetViews(Views* views) { this->views = views; }

    // Opens a lesson file (a resource path for a built-in one) on its last page shown, or its
    // first; a refused file throws (see ReadLesson) and changes nothing.
    void OpenFile(const QString& path);
    // Opens a lesson read already; `key` names it in the settings.
    void Open(const rsn::lesson::Lesson& lesson, const QString& key);

    // The lesson open last, on its last page shown, when none is open (the window restored at
    // the program's start); nothing when it cannot be read any more.
    void ReopenLesson();

    bool HasLesson() const { return lesson.has_value(); }
    const rsn::lesson::Lesson& Opened() const { return *lesson; }
    int PageIndex() const { return page; }
    // Shows a page and sets it up (index clamped to the lesson's pages).
    void ShowPage(int index);
    void Back() { ShowPage(page - 1); }
    void Next() { ShowPage(page + 1); }
    // Checks the answer chosen or typed against the page's question.
    void Answer();

    // Each task of the page: whether the run so far meets it, with its figure.
    std::vector<rsn::lesson::Verdict> Verdicts() const;
    // Pages whose tasks were all met, as kept in the settings.
    std::set<int> DonePages() const;

    // The settings key of a lesson file's progress.
    static QString ProgressKey(const QString& lessonKey);

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void CurrentChanged() override {}
    void NeuronChanged() override {}

protected:
    void RefreshNow() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // The lesson on its last page shown, set up, and kept in the settings as the one open.
    void Load(const rsn::lesson::Lesson& lesson, const QString& key);
    void ApplySetup(const rsn::lesson::Setup& setup);
    void Lock(const std::vector<std::string>& locked);
    // The page's slider range, or the class's own when it sets none.
    void ApplyRange(const rsn::lesson::Setup& setup);
    void ShowQuestion();
    void ShowTasks();
    void Announce(const QString& text);
    void SaveProgress();

    Views* views = nullptr;
    std::optional<rsn::lesson::Lesson> lesson;
    QString key;
    int page = 0;
    rsn::lesson::RunMeasures measures;
    std::vector<bool> met; // each task's verdict as last shown
    QVBoxLayout* taskLayout = nullptr;
    QLabel* lblNoQuestion = nullptr;
};
