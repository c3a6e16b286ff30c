/*
 * Runs a lesson page by page against the live session. ShowPage is the centre: it sets the session
 * up for the page, restarts the measures, and fills the question and the tasks. From then on the
 * samples of the run feed the measures, and each refresh judges the tasks again and announces
 * those newly met. The page last shown and the pages done are kept in the settings under a key
 * made from the lesson's path. Closing the window takes the page's hold on the session away, and
 * showing it again puts that hold back without restarting the run.
 */
#include "lesson_window.h"

#include "bifurcation_window.h"
#include "fi_curve_window.h"
#include "guarded_slot.h"
#include "lesson/lesson_file.h"
#include "model/cell.h"
#include "model/errors.h"
#include "model/slider_scale.h"
#include "record/run_record.h"
#include "session/run_session.h"
#include "view_table.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The built-in lessons live in an object library of their own: its registration is asked for by
// name, so that a program linking the window's library always has them.
static void InitBuiltinLessons() {
    // The macro declares a function of the global namespace, so it must be used outside any
    // namespace; hence this function stands before the unnamed one.
    Q_INIT_RESOURCE(lessons);
}

namespace {

using rsn::lesson::Lesson;
using rsn::lesson::Page;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// *word* as emphasis, the rest escaped.
QString Emphasised(const QString& line) {
    // Plain text is gathered in a run and escaped when a star or the end is reached, so the tags
    // themselves are never escaped: "a *b* < c" gives "a <em>b</em> &lt; c".
    QString html;
    bool open = false;
    QString run;
    for (const QChar c : line) {
        if (c == QLatin1Char('*')) {
            html += run.toHtmlEscaped();
            run.clear();
            html += open ? QStringLiteral("</em>") : QStringLiteral("<em>");
            open = !open;
        } else {
            run += c;
        }
    }
    html += run.toHtmlEscaped();
    // A star without a partner must not leave the tag open: "a *b" ends as "a <em>b</em>".
    if (open) {
        html += QStringLiteral("</em>");
    }
    return html;
}

// Buttons show '&' as a mnemonic: a choice's text keeps its ampersands.
QString Literal(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A task's figure as the page shows it: a current at the slider's precision, as its value box
// shows the current ("0.0 pA", not the float's "1.49012e-06 pA"); anything else as measured.
QString FigureText(const rsn::lesson::Task& task, const rsn::lesson::Verdict& verdict,
                   const rsn::lesson::RunMeasures& measures) {
    if (task.measure == rsn::lesson::Measure::Current) {
        // A current with no figure yet falls through to the verdict's own text.
        if (const std::optional<double> figure = measures.Figure(task)) {
            return QString::fromStdString(
                       rsn::FormatFixed(static_cast<float>(*figure), rsn::kCurrentDecimals)) +
                   QStringLiteral(" pA");
        }
    }
    return Text(verdict.figure);
}

// The lesson open last (its file, or a built-in lesson's resource path): the Lesson window
// restored at the next start opens it again, on its last page shown.
const char* const kOpenLessonKey = "lessons/open";

// The set is ordered and counts pages from 0, so the first and third pages give "0,2". DonePages
// reads this form back.
QString DoneText(const std::set<int>& done) {
    QStringList pages;
    for (const int index : done) {
        pages << QString::number(index);
    }
    return pages.join(QLatin1Char(','));
}

} // namespace

const std::vector<BuiltinLesson>& BuiltinLessons() {
    // Built on the first call and kept for the life of the program; later calls return the same
    // list without reading the resources again.
    static const std::vector<BuiltinLesson> lessons = [] {
        // The folder below is empty until the resources are registered, so this comes first.
        InitBuiltinLessons();
        std::vector<BuiltinLesson> found;
        const QDir folder(QStringLiteral(":/lessons"));
        for (const QString& name :
             folder.entryList({QStringLiteral("*.lesson")}, QDir::Files, QDir::Name)) {
            const QString path = folder.filePath(name);
            try {
                // The whole lesson is read just for its title; opening it later reads it again
                // through its path.
                found.push_back({path, Text(ReadLesson(path).title)});
            } catch (const rsn::Exception&) {
                // A built-in lesson the reader refuses is a fault of the build; its tests say so.
            }
        }
        return found;
    }();
    return lessons;
}

// Returns a whole lesson or throws: both a file that cannot be opened and one that the reader
// refuses end in an exception whose text names the path, the latter with the line and the reason.
// Callers need not test the result.
Lesson ReadLesson(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw rsn::Exception(
            QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()).toStdString());
    }
    const QByteArray text = file.readAll();
    rsn::lesson::LessonReading reading =
        rsn::lesson::ReadLessonFile(std::string_view(text.constData(), size_t(text.size())));
    if (!reading.lesson) {
        throw rsn::Exception(QStringLiteral("%1 is not a lesson that can be opened: line %2: %3")
                                 .arg(shown)
                                 .arg(reading.line)
                                 .arg(Text(reading.reason))
                                 .toStdString());
    }
    return std::move(*reading.lesson);
}

// Turns paragraphs into HTML, opening a list at the first "- " item and closing it at the next
// plain paragraph. "A", "- b", "- c" gives <p>A</p><ul><li>b</li><li>c</li></ul>.
QString PageHtml(const std::vector<std::string>& text) {
    QString html;
    bool inList = false;
    for (const std::string& paragraph : text) {
        const QString line = Text(paragraph);
        const bool item = line.startsWith(QStringLiteral("- "));
        if (item && !inList) {
            html += QStringLiteral("<ul>");
        } else if (!item && inList) {
            html += QStringLiteral("</ul>");
        }
        inList = item;
        // The two characters of the "- " marker are dropped from an item.
        html += item ? QStringLiteral("<li>%1</li>").arg(Emphasised(line.mid(2)))
                     : QStringLiteral("<p>%1</p>").arg(Emphasised(line));
    }
    // A page that ends in a list has no plain paragraph after it to close the list.
    if (inList) {
        html += QStringLiteral("</ul>");
    }
    return html;
}

LessonWindow::LessonWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("Lesson"), QStringLiteral("Lesson window"),
                 QSize(560, 640)) {
    // ShowPage writes to the labels and buttons, so they are built first. No lesson is loaded yet,
    // and the page shown is the one that says so.
    BuildControls();
    ShowPage(0);
}

// The path is encoded because QSettings takes a slash as a group separator. ":/lessons/a.lesson"
// becomes "lessons/%3A%2Flessons%2Fa.lesson", a single group that holds the "page" and "done"
// entries.
QString LessonWindow::ProgressKey(const QString& lessonKey) {
    return QStringLiteral("lessons/") + QString::fromLatin1(QUrl::toPercentEncoding(lessonKey));
}

void LessonWindow::BuildControls() {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    // Created in tab order: the text, the question, the tasks, Back and Next.
    lblTitle = new QLabel(body);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    // A font sized in points reports a pixel size of -1, and then 16 is used; a size of 13 pixels
    // also becomes 16.
    bold.setPixelSize(bold.pixelSize() > 0 ? bold.pixelSize() + 3 : 16);
    lblTitle->setFont(bold);
    lblTitle->setWordWrap(true);
    lblPage = new QLabel(body);
    lblPage->setWordWrap(true);
    txtPage = new QTextBrowser(body);
    txtPage->setAccessibleName(QStringLiteral("Page text"));
    // A link clicked in the text would otherwise replace the page with its target.
    txtPage->setOpenLinks(false);
    // Tab moves on to the next control instead of being taken by the text.
    txtPage->setTabChangesFocus(true);
    layout->addWidget(lblTitle);
    layout->addWidget(lblPage);
    layout->addWidget(txtPage, 1);

    grpQuestion = new QGroupBox(QStringLiteral("Question"), body);
    grpQuestion->setAccessibleName(QStringLiteral("Question"));
    auto* questionLayout = new QVBoxLayout(grpQuestion);
    lblNoQuestion = new QLabel(grpQuestion);
    lblNoQuestion->setWordWrap(true);
    questionLayout->addWidget(lblNoQuestion);
    // The group starts empty: ShowQuestion fills it with the choices of each page.
    choices = new QButtonGroup(grpQuestion);
    auto* answerRow = new QHBoxLayout;
    edtNumber = new QLineEdit(grpQuestion);
    edtNumber->setAccessibleName(QStringLiteral("Your answer, a number"));
    edtNumber->setPlaceholderText(QStringLiteral("a number"));
    btnAnswer = new QPushButton(QStringLiteral("&Answer"), grpQuestion);
    btnAnswer->setAutoDefault(false);
    btnAnswer->setAccessibleDescription(QStringLiteral("Checks the answer chosen or typed"));
    answerRow->addWidget(edtNumber, 1);
    answerRow->addWidget(btnAnswer);
    questionLayout->addLayout(answerRow);
    lblAnswer = new QLabel(grpQuestion);
    lblAnswer->setWordWrap(true);
    lblAnswer->setAccessibleName(QStringLiteral("The answer given"));
    lblHint = new QLabel(grpQuestion);
    lblHint->setWordWrap(true);
    lblHint->setAccessibleName(QStringLiteral("Hint"));
    questionLayout->addWidget(lblAnswer);
    questionLayout->addWidget(lblHint);
    layout->addWidget(grpQuestion);

    grpTasks = new QGroupBox(QStringLiteral("Tasks"), body);
    grpTasks->setAccessibleName(QStringLiteral("Tasks"));
    // Kept as a member because ShowTasks adds labels to it as pages need them.
    taskLayout = new QVBoxLayout(grpTasks);
    layout->addWidget(grpTasks);

    auto* buttons = new QHBoxLayout;
    btnBack = new QPushButton(QStringLiteral("&Back"), body);
    btnBack->setAccessibleDescription(QStringLiteral("The page before, set up again"));
    btnNext = new QPushButton(QStringLiteral("&Next"), body);
    btnNext->setAccessibleDescription(QStringLiteral("The next page, set up"));
    for (QPushButton* button : {btnBack, btnNext}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // On the last page, where Next leads nowhere: the lesson is complete.
    lblEnd = new QLabel(body);
    lblEnd->setWordWrap(true);
    lblEnd->setFocusPolicy(Qt::TabFocus); // Tab reaches it after Next
    lblEnd->hide();
    buttons->addWidget(lblEnd, 1);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    SetPlot(body, QStringLiteral("Lesson status"));

    // The slots run through the guard, so an error thrown while a page is set up is reported and
    // does not reach the event loop.
    connect(btnBack, &QPushButton::clicked, this, rsn::GuardedSlot(this, &LessonWindow::Back));
    connect(btnNext, &QPushButton::clicked, this, rsn::GuardedSlot(this, &LessonWindow::Next));
    connect(btnAnswer, &QPushButton::clicked, this, rsn::GuardedSlot(this, &LessonWindow::Answer));
    connect(edtNumber, &QLineEdit::returnPressed, this,
            rsn::GuardedSlot(this, &LessonWindow::Answer));
}

void LessonWindow::OpenFile(const QString& path) {
    rsn::lesson::Lesson read = ReadLesson(path); // a refused file throws before anything changes
    // The key decides where progress is kept. A file's path is made absolute, so the same file
    // opened from another working folder finds its progress; a resource path is absolute as it
    // stands.
    const QString lessonKey =
        path.startsWith(QStringLiteral(":/")) ? path : QFileInfo(path).absoluteFilePath();
    Open(read, lessonKey);
}

void LessonWindow::Open(const rsn::lesson::Lesson& opened, const QString& lessonKey) {
    // The lesson is loaded before the window is opened, so that showEvent finds the page already
    // chosen.
    Load(opened, lessonKey);
    if (views != nullptr) {
        views->Open(this);
    }
}

void LessonWindow::Load(const rsn::lesson::Lesson& opened, const QString& lessonKey) {
    lesson = opened;
    // The key must be set before the progress is looked up, and before ShowPage saves the page
    // under it.
    key = lessonKey;
    QSettings().setValue(kOpenLessonKey, key);
    // With no page kept the lesson starts at its first. ShowPage clamps the number, so a kept page
    // 7 in a lesson since cut to 4 pages opens index 3, the last.
    const int last = QSettings().value(ProgressKey(key) + QStringLiteral("/page"), 0).toInt();
    ShowPage(last);
}

void LessonWindow::ReopenLesson() {
    const QString kept = QSettings().value(kOpenLessonKey).toString();
    // A lesson already open is not replaced by the one kept.
    if (lesson || kept.isEmpty()) {
        return;
    }
    try {
        // Load is used and not Open, so this chooses the lesson without opening the window.
        Load(ReadLesson(kept), kept);
    } catch (const rsn::Exception&) {
        // A lesson file gone or changed since: the window opens without it, as when none was
        // open.
    }
}

// Reads the kept pages afresh from the settings. Parts that are not numbers, or that lie outside
// the lesson, are passed over: with 3 pages, "0,3,x" gives just page 0.
std::set<int> LessonWindow::DonePages() const {
    std::set<int> done;
    if (!lesson) {
        return done;
    }
    const QString text = QSettings().value(ProgressKey(key) + QStringLiteral("/done")).toString();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = part.toInt(&ok);
        if (ok && index >= 0 && size_t(index) < lesson->pages.size()) {
            done.insert(index);
        }
    }
    return done;
}

void LessonWindow::SaveProgress() {
    QSettings().setValue(ProgressKey(key) + QStringLiteral("/page"), page);
}

// Shows a page and makes the session match it; without a lesson it shows a notice and clears the
// session's lesson page. The order matters: `page` is set first because Lock, ShowQuestion,
// ShowTasks and SaveProgress read it, and the setup is applied before the measures start, since
// they take the cell from the session's model. Showing the same page again therefore sets it up
// anew.
void LessonWindow::ShowPage(int index) {
    if (!lesson || lesson->pages.empty()) {
        setWindowTitle(QStringLiteral("Lesson"));
        lblTitle->setText(QStringLiteral("No lesson open"));
        lblPage->setText(QString());
        txtPage->setHtml(QStringLiteral(
            "<p>Choose a lesson from the chart menu's <em>Lessons</em> submenu, or open a "
            "lesson file there.</p>"));
        grpQuestion->hide();
        grpTasks->hide();
        btnBack->setEnabled(false);
        btnNext->setEnabled(false);
        lblEnd->hide();
        session.ClearLessonPage();
        return;
    }
    const int count = int(lesson->pages.size());
    // An index beyond either end lands on the nearest page, so Back, Next and a kept page number
    // need no check of their own here.
    page = std::clamp(index, 0, count - 1);
    const Page& shown = lesson->pages[size_t(page)];
    setWindowTitle(QStringLiteral("Lesson: %1 (page %2 of %3)")
                       .arg(Text(lesson->title))
                       .arg(page + 1)
                       .arg(count));
    lblTitle->setText(Text(lesson->title));
    lblPage->setText(
        QStringLiteral("Page %1 of %2: %3").arg(page + 1).arg(count).arg(Text(shown.title)));
    txtPage->setHtml(PageHtml(shown.text));
    txtPage->setAccessibleDescription(txtPage->toPlainText());
    btnBack->setEnabled(page > 0);
    // Pages count from 0: of 3 pages, index 1 leaves Next enabled (2 < 3) and index 2 disables it.
    btnNext->setEnabled(page + 1 < count);
    const bool last = page + 1 == count;
    lblEnd->setText(last ? QStringLiteral("The last page: the lesson is complete.") : QString());
    lblEnd->setAccessibleName(lblEnd->text());
    lblEnd->setVisible(last);
    ApplySetup(shown.setup);
    // A run saved from now on names this page, so that it can be checked against its tasks.
    session.SetLessonPage(lesson->title, uint32_t(page + 1));
    measures.Start(session.Model().cell);
    // One flag for each task, all unmet, so that tasks met on the page before do not silence the
    // announcements of this one.
    met.assign(shown.tasks.size(), false);
    ShowQuestion();
    ShowTasks();
    SaveProgress();
    lblStatus->setText(QString());
    // Back or Next may have gone disabled under the focus: it moves to the other one.
    if (QWidget* focus = focusWidget(); focus != nullptr && !focus->isEnabled()) {
        (btnNext->isEnabled() ? btnNext : btnBack)->setFocus();
    }
}

void LessonWindow::ApplySetup(const rsn::lesson::Setup& setup) {
    // The page starts a run of its own, from the page's neuron at rest.
    if (session.Running()) {
        session.Stop();
    }
    // The neuron is placed before the state, which starts at its resting potential vr with a
    // recovery value of 0.
    session.SetNeuron(setup.neuron);
    session.PlaceState(setup.neuron.vr, 0);
    // The range comes before the current, because the current's slider position is worked out on
    // that range.
    ApplyRange(setup);
    // The current at its slider position, as the slider will show it.
    const rsn::SliderScale& range = session.SliderRange();
    // A page that names no current keeps the session's, still moved to a position of the page's
    // range.
    const float current = setup.current.value_or(session.Current());
    session.SetCurrent(range.ValueAt(range.PositionFor(current)));
    // An empty protocol is applied too when one is pending or active, so that a page without a
    // protocol does not inherit one. Nothing is done when all three are empty.
    if (!setup.protocol.Empty() || !session.NextProtocol().Empty() ||
        !session.ActiveProtocol().Empty()) {
        session.SetProtocol(setup.protocol, true);
    }
    if (views != nullptr) {
        for (const std::string& name : setup.views) {
            // A name that the table of views does not know is passed over.
            if (ViewWindow* view = views->Named(name)) {
                views->Open(view);
            }
        }
        if (!setup.views.empty() && isVisible()) {
            // The lesson stays in front of the views it opened, with the keyboard's focus.
            raise();
            activateWindow();
        }
    }
    Lock(setup.locked);
}

void LessonWindow::ApplyRange(const rsn::lesson::Setup& setup) {
    // Both ends are needed: with one of them missing, the lesson's range is cleared.
    if (setup.rangeLow && setup.rangeHigh) {
        session.SetSliderRange(setup.neuron.cell, *setup.rangeLow, *setup.rangeHigh);
    } else {
        session.ClearSliderRange();
    }
}

void LessonWindow::Lock(const std::vector<std::string>& locked) {
    // Each control is looked up by name and passed on as locked or not, so one call replaces the
    // whole set: {"cell"} locks the cell and frees the parameters, the protocol and the slider.
    auto has = [&locked](const char* name) {
        return std::find(locked.begin(), locked.end(), name) != locked.end();
    };
    // Each locked control says why, through the session: the windows follow its locks.
    QString reason;
    // With nothing locked, the reason stays empty.
    if (!locked.empty() && lesson) {
        reason = QStringLiteral("Locked by the lesson “%1”, page %2: go to another page or close "
                                "the Lesson window to change it.")
                     .arg(Text(lesson->title))
                     .arg(page + 1);
    }
    session.SetLocks({has("cell"), has("parameters"), has("protocol")}, reason);
    session.SetSliderLocked(has("slider"));
}

void LessonWindow::ShowQuestion() {
    // The loop runs over a copy of the list, so buttons can be taken out of the group and deleted
    // on the way. Deleting a button also takes it out of the layout.
    for (QAbstractButton* button : choices->buttons()) {
        choices->removeButton(button);
        delete button;
    }
    lblAnswer->clear();
    lblHint->clear();
    lblHint->hide();
    edtNumber->clear();
    // Shown first and hidden again below when the page has no question, since the page before may
    // have hidden it.
    grpQuestion->show();
    const Page& shown = lesson->pages[size_t(page)];
    if (!shown.question) {
        grpQuestion->hide();
        return;
    }
    const rsn::lesson::Question& question = *shown.question;
    lblNoQuestion->setText(Text(question.text));
    grpQuestion->setAccessibleDescription(Text(question.text));
    auto* questionLayout = static_cast<QVBoxLayout*>(grpQuestion->layout());
    QWidget* previous = txtPage;
    for (size_t i = 0; i < question.choices.size(); ++i) {
        auto* choice = new QRadioButton(Literal(Text(question.choices[i])), grpQuestion);
        choice->setAccessibleName(Text(question.choices[i]));
        // The id is the choice's index in the question, which Answer uses to find its text and to
        // judge it.
        choices->addButton(choice, int(i));
        // The question's label holds place 0 in the layout, so choices 0, 1 and 2 go to places 1,
        // 2 and 3, above the answer row.
        questionLayout->insertWidget(int(i) + 1, choice);
        // The choices are created after the other controls, so Tab would reach them last; each is
        // chained after the one before, from the page text to the number field.
        setTabOrder(previous, choice);
        previous = choice;
    }
    setTabOrder(previous, edtNumber);
    edtNumber->setVisible(question.number.has_value());
}

// Judges the typed number if the question has one, otherwise the chosen button. An answer that is
// missing or cannot be read gives a prompt and is not judged; answers are not kept in the
// settings.
void LessonWindow::Answer() {
    if (!lesson || !lesson->pages[size_t(page)].question) {
        return;
    }
    const rsn::lesson::Question& question = *lesson->pages[size_t(page)].question;
    // A hint belongs to the answer it followed.
    lblHint->clear();
    lblHint->hide();
    QString given;
    bool right = false;
    if (question.number) {
        bool ok = false;
        // The C locale reads a decimal point whatever the user's own locale, so "2.5" means the
        // same everywhere.
        const double value = QLocale::c().toDouble(edtNumber->text().trimmed(), &ok);
        if (!ok) {
            lblAnswer->setText(QStringLiteral("Type a number first."));
            Announce(lblAnswer->text());
            return;
        }
        given = edtNumber->text().trimmed();
        // The tolerance is inclusive: for 10 with a tolerance of 0.5, 10.5 is right and 10.6 is
        // not.
        right = std::fabs(value - *question.number) <= question.tolerance;
    } else {
        // The group gives -1 when no button is checked.
        const int chosen = choices->checkedId();
        if (chosen < 0) {
            lblAnswer->setText(QStringLiteral("Choose an answer first."));
            Announce(lblAnswer->text());
            return;
        }
        given = Text(question.choices[size_t(chosen)]);
        // A question may have several correct choices, and choosing one of them is enough.
        right = std::find(question.correct.begin(), question.correct.end(), size_t(chosen)) !=
                question.correct.end();
    }
    lblAnswer->setText(
        QStringLiteral("Your answer: %1. %2")
            .arg(given, right ? QStringLiteral("Right.") : QStringLiteral("Not quite.")));
    // The hint appears only after a wrong answer, and only if the question has one.
    lblHint->setText(right || question.hint.empty()
                         ? QString()
                         : QStringLiteral("Hint: %1").arg(Text(question.hint)));
    lblHint->setVisible(!lblHint->text().isEmpty());
    Announce(lblAnswer->text() +
             (lblHint->text().isEmpty() ? QString() : QLatin1Char(' ') + lblHint->text()));
}

// One verdict for each task of the page, in the tasks' order, so that ShowTasks can match them by
// index. They are worked out from the measures at each call and not kept.
std::vector<rsn::lesson::Verdict> LessonWindow::Verdicts() const {
    std::vector<rsn::lesson::Verdict> verdicts;
    if (!lesson) {
        return verdicts;
    }
    for (const rsn::lesson::Task& task : lesson->pages[size_t(page)].tasks) {
        rsn::lesson::Verdict verdict = rsn::lesson::Evaluate(task, measures);
        // Before the page's first step there is no run to judge.
        verdict.met = verdict.met && measures.Steps() > 0;
        verdicts.push_back(verdict);
    }
    return verdicts;
}

// Brings the task labels up to date and announces tasks that have just become met. It runs at each
// refresh as well as on a new page, so the labels are reused and only their surplus or shortage is
// made good. A lesson must be open; the callers see to that.
void LessonWindow::ShowTasks() {
    const std::vector<rsn::lesson::Task>& tasks = lesson->pages[size_t(page)].tasks;
    while (taskLabels.size() > tasks.size()) {
        delete taskLabels.back();
        taskLabels.pop_back();
    }
    while (taskLabels.size() < tasks.size()) {
        auto* label = new QLabel(grpTasks);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::TabFocus); // a screen reader reaches each task with Tab
        taskLayout->addWidget(label);
        taskLabels.push_back(label);
    }
    grpTasks->setVisible(!tasks.empty());
    const std::vector<rsn::lesson::Verdict> verdicts = Verdicts();
    QStringList newlyMet;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const QString text =
            QStringLiteral("%1: %2 (measured: %3)")
                .arg(verdicts[i].met ? QStringLiteral("Met") : QStringLiteral("Not yet"),
                     Text(tasks[i].text), FigureText(tasks[i], verdicts[i], measures));
        // An unchanged text is not set again, which would drop a selection made in the label.
        if (taskLabels[i]->text() != text) {
            taskLabels[i]->setText(text);
            taskLabels[i]->setAccessibleName(text);
        }
        // Only the change from unmet to met is told. The flag also follows a task back to unmet,
        // so one that lapses and is met again is announced again.
        if (verdicts[i].met && !met[i]) {
            newlyMet << Text(tasks[i].text);
        }
        met[i] = verdicts[i].met;
    }
    if (newlyMet.isEmpty()) {
        return;
    }
    // The page counts as done when all its tasks are met at the same moment: with flags {met,
    // unmet}, meeting the second records it, unless the first has lapsed by then. A page without
    // tasks has returned above and is not recorded.
    const bool all = std::all_of(met.begin(), met.end(), [](bool done) { return done; });
    QString told = QStringLiteral("Task met: %1.").arg(newlyMet.join(QStringLiteral("; ")));
    if (all) {
        // The pages already done are read and added to, so that writing the entry does not lose
        // them.
        std::set<int> done = DonePages();
        done.insert(page);
        QSettings().setValue(ProgressKey(key) + QStringLiteral("/done"), DoneText(done));
        told += QStringLiteral(" Every task of this page is met.");
        if (size_t(page) + 1 == lesson->pages.size()) {
            told += QStringLiteral(" The lesson is complete.");
        }
    }
    Announce(told);
}

void LessonWindow::Announce(const QString& text) {
    // The status line is the panel's live region: its text changes and a screen reader is told
    // at once, as an alert, wherever its focus is.
    lblStatus->setText(text);
    lblStatus->setAccessibleDescription(text);
    QAccessibleEvent alert(lblStatus, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void LessonWindow::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    // A new run is judged from its own start. The tasks' flags are left for ShowTasks, which
    // lowers them at the next refresh while no step has been measured.
    measures.Start(session.Model().cell);
    Refresh();
}

void LessonWindow::Stepped(const rsn::RunSample& sample) {
    // Each sample goes to the measures, even if the window is not redrawn for it.
    measures.Step(sample.step, sample.holding, sample.v, sample.u, sample.reset);
    Refresh();
}

void LessonWindow::RefreshNow() {
    // ShowTasks reads the current page unchecked, so it is not called without a lesson.
    if (lesson && !lesson->pages.empty()) {
        ShowTasks();
    }
}

// Puts back what closeEvent took away: the range, the protocol, the locks and the lesson page. The
// neuron, the current and the measures are left alone, so showing the window again does not start
// the page over.
void LessonWindow::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    if (lesson && !lesson->pages.empty()) {
        const rsn::lesson::Setup& setup = lesson->pages[size_t(page)].setup;
        ApplyRange(setup);
        // The page's protocol comes back with the window, as its locks do.
        if (!setup.protocol.Empty() && !rsn::SameProtocol(session.NextProtocol(), setup.protocol)) {
            // Reached only when the page's protocol is not the next one already, so that showing
            // the window does not apply it a second time.
            session.SetProtocol(setup.protocol, true);
        }
        Lock(setup.locked);
        session.SetLessonPage(lesson->title, uint32_t(page + 1));
        Refresh();
    }
}

void LessonWindow::closeEvent(QCloseEvent* event) {
    // The lesson's locks, range, protocol and page go with its panel.
    Lock({});
    session.ClearSliderRange();
    if (lesson && !lesson->pages.empty()) {
        // The page's protocol, while it is the one applied; a protocol of the student's stays.
        const rsn::Protocol& protocol = lesson->pages[size_t(page)].setup.protocol;
        // Both the next and the active protocol are compared, since the page's may be in either
        // place. A page with no protocol of its own leaves the session's as it is.
        if (!protocol.Empty() && (rsn::SameProtocol(session.NextProtocol(), protocol) ||
                                  rsn::SameProtocol(session.ActiveProtocol(), protocol))) {
            session.SetProtocol(rsn::Protocol{}, true);
        }
    }
    // Runs saved after this no longer name the page. The lesson and the page number stay in the
    // window for the next time it is shown.
    session.ClearLessonPage();
    ViewWindow::closeEvent(event);
}
