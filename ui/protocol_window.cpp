/*
 * Lets the user edit a draft protocol, see it drawn, hand it to the run session and control the
 * run's pace. The draft lives in the segment list model; the list view shows its rows and a data
 * widget mapper ties the form's fields to the chosen row. Each change to the draft ends in
 * DraftChanged, which redraws the plot and rewrites the status. The session has its own protocols,
 * one for the next start and one for the run going on, and the draft reaches it only through
 * Apply. Session signals flow back through the connections made in FollowSession.
 */
#include "protocol_window.h"

#include "guarded_slot.h"

#include "field_delegate.h"
#include "guard.h"
#include "model/segment_fields.h"
#include "record/float_text.h"
#include "record/run_record.h"
#include "segment_list_model.h"
#include "session/run_session.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

using rsn::Segment;

namespace {

using Kind = Segment::Kind;

// A string_view need not end in a null character, so the length is passed along.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString CountText(const rsn::Protocol& protocol) {
    const size_t n = protocol.segments.size();
    return n == 0 ? QStringLiteral("no segments")
                  : QStringLiteral("%1 segment%2").arg(n).arg(n == 1 ? "" : "s");
}

} // namespace

// The list is built on the first call and kept for the life of the program. Its order matters: the
// combo box is filled from it in order, and LoadPreset uses the combo's index to find the
// protocol.
const std::vector<ProtocolPreset>& ProtocolPresets() {
    static const std::vector<ProtocolPreset> presets = [] {
        std::vector<ProtocolPreset> list;
        rsn::Protocol steps;
        for (uint32_t i = 0; i < 5; ++i) {
            Segment pulse;
            pulse.kind = Kind::Step;
            // The five pulses start at 100, 1100, 2100, 3100 and 4100 ms with 20, 40, 60, 80 and
            // 100 pA, leaving 500 ms of rest between one pulse and the next.
            pulse.start = 100 + 1000 * i;
            pulse.duration = 500;
            pulse.amplitude = float(20 * (i + 1));
            steps.segments.push_back(pulse);
        }
        list.push_back({QStringLiteral("Steps of rising amplitude (20 to 100 pA)"), steps});

        Segment train;
        train.kind = Kind::Train;
        train.start = 100;
        train.width = 10;
        train.period = 100;
        train.count = 10;
        train.amplitude = 200;
        list.push_back({QStringLiteral("Pulse train (10 pulses of 10 ms at 10 Hz)"), {{train}}});

        Segment ramp;
        ramp.kind = Kind::Ramp;
        ramp.start = 100;
        ramp.duration = 2000;
        ramp.from = 0;
        ramp.to = 150;
        list.push_back({QStringLiteral("Ramp (0 to 150 pA over 2 s)"), {{ramp}}});

        // A thalamocortical cell fires a burst on its release from a hyperpolarizing pulse.
        Segment prePulse;
        prePulse.kind = Kind::Step;
        prePulse.start = 100;
        prePulse.duration = 120;
        prePulse.amplitude = -1200;
        list.push_back(
            {QStringLiteral("Pre-pulse and release (-1200 pA for 120 ms)"), {{prePulse}}});

        Segment noise;
        noise.kind = Kind::Noise;
        noise.start = 100;
        noise.duration = 2000;
        noise.amplitude = 50;
        noise.seed = 1;
        list.push_back({QStringLiteral("Noise (SD 50 pA for 2 s)"), {{noise}}});
        return list;
    }();
    return presets;
}

// ---- The window ------------------------------------------------------------------------------

ProtocolWindow::ProtocolWindow(RunSession& runSession, QWidget* parent)
    : ViewWindow(runSession, parent, QStringLiteral("Protocol"), QStringLiteral("Protocol window"),
                 QSize(760, 680)),
      segments(new SegmentListModel(this)), mapper(new QDataWidgetMapper(this)),
      delegate(new FieldDelegate(this)) {
    // QDataWidgetMapper drops its mappings when it is given a model, so the model must be set
    // before BuildControls maps the fields. LoadDraft comes last because it fills widgets that
    // BuildControls makes.
    mapper->setModel(segments);
    mapper->setItemDelegate(delegate);
    BuildControls();
    FollowSession();
    LoadDraft(session.NextProtocol(), 0);
}

// This refers to the model's own protocol, not a snapshot: after an insertion, removal or load it
// shows the new content, so row numbers taken earlier must be checked against it again.
const rsn::Protocol& ProtocolWindow::Draft() const {
    return segments->Protocol();
}

void ProtocolWindow::BuildControls() {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto button = [body](const QString& text, const QString& help) {
        auto* made = new QPushButton(text, body);
        // In a dialog an auto-default button is clicked by Enter; turning this off keeps an Enter
        // typed in a field from adding or removing a segment.
        made->setAutoDefault(false);
        made->setAccessibleDescription(help);
        return made;
    };

    // Ready-made protocols.
    auto* presetRow = new QHBoxLayout;
    auto* presetLabel = new QLabel(QStringLiteral("Start &from:"), body);
    cmbPreset = new QComboBox(body);
    for (const ProtocolPreset& preset : ProtocolPresets()) {
        cmbPreset->addItem(preset.name);
    }
    cmbPreset->setAccessibleName(QStringLiteral("Ready-made protocol"));
    cmbPreset->setAccessibleDescription(
        QStringLiteral("A protocol to start from; Load puts it in the list"));
    presetLabel->setBuddy(cmbPreset);
    btnLoadPreset = button(QStringLiteral("&Load"),
                           QStringLiteral("Puts the ready-made protocol in the list, in place of "
                                          "the segments there"));
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(cmbPreset, 1);
    presetRow->addWidget(btnLoadPreset);
    layout->addLayout(presetRow);

    // The list and its buttons; the chosen segment's fields beside them.
    auto* middle = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("&Segments:"), body);
    lstSegments = new QListView(body);
    lstSegments->setModel(segments);
    lstSegments->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSegments->setEditTriggers(QAbstractItemView::NoEditTriggers); // the form edits
    lstSegments->setAccessibleName(QStringLiteral("Segments"));
    lstSegments->setAccessibleDescription(
        QStringLiteral("The protocol's segments, added on top of the holding current"));
    listLabel->setBuddy(lstSegments);
    listColumn->addWidget(listLabel);
    listColumn->addWidget(lstSegments, 1);
    auto* addRow = new QHBoxLayout;
    cmbKind = new QComboBox(body);
    for (const rsn::SegmentKindInfo& kind : rsn::AllSegmentKinds()) {
        // The kind travels as the item's data, which AddSegment reads back, so the labels can
        // change or be reordered freely.
        cmbKind->addItem(Utf8(kind.label), int(kind.kind));
    }
    cmbKind->setAccessibleName(QStringLiteral("Kind of segment to add"));
    btnAdd = button(QStringLiteral("&Add"),
                    QStringLiteral("Adds a segment of the chosen kind after the last one"));
    addRow->addWidget(cmbKind, 1);
    addRow->addWidget(btnAdd);
    listColumn->addLayout(addRow);
    auto* editRow = new QHBoxLayout;
    btnRemove = button(QStringLiteral("&Remove"), QStringLiteral("Removes the chosen segment"));
    btnMoveUp = button(QStringLiteral("Move &Up"),
                       QStringLiteral("Moves the chosen segment one place up the list"));
    btnMoveDown = button(QStringLiteral("Move &Down"),
                         QStringLiteral("Moves the chosen segment one place down the list"));
    btnDuplicate = button(QStringLiteral("Dupl&icate"),
                          QStringLiteral("Adds a copy of the chosen segment below it"));
    for (QPushButton* edit : {btnRemove, btnMoveUp, btnMoveDown, btnDuplicate}) {
        editRow->addWidget(edit);
    }
    listColumn->addLayout(editRow);
    middle->addLayout(listColumn, 3);

    auto* segmentBox = new QGroupBox(QStringLiteral("Chosen segment"), body);
    auto* segmentColumn = new QVBoxLayout(segmentBox);
    lblKind = new QLabel(segmentBox);
    lblKind->setAccessibleName(QStringLiteral("Kind of the chosen segment"));
    segmentColumn->addWidget(lblKind);
    // BuildForm maps lblKind as well as the fields, so the label has to exist by now. It also
    // creates the form layout that the next line adds.
    BuildForm(segmentBox);
    segmentColumn->addLayout(form);
    lblRefusal = new QLabel(segmentBox);
    lblRefusal->setWordWrap(true);
    lblRefusal->setAccessibleDescription(QStringLiteral("Why the last value was refused"));
    lblRefusal->setStyleSheet(QStringLiteral("color: #a00000"));
    segmentColumn->addWidget(lblRefusal);
    segmentColumn->addStretch(1);
    middle->addWidget(segmentBox, 2);
    layout->addLayout(middle, 3);

    plot = new ProtocolPlot(body);
    layout->addWidget(plot, 2);

    // Applying, and the run's pace.
    auto* bottom = new QHBoxLayout;
    btnApplyNext = button(QStringLiteral("Apply from &Next Start"),
                          QStringLiteral("The next run takes the listed protocol; a run going on "
                                         "keeps its own"));
    btnApplyNow = button(QStringLiteral("Apply N&ow"),
                         QStringLiteral("The listed protocol from now on, timed from the start of "
                                        "the run going on"));
    bottom->addWidget(btnApplyNext);
    bottom->addWidget(btnApplyNow);
    bottom->addStretch(1);
    auto* paceLabel = new QLabel(QStringLiteral("Pa&ce:"), body);
    cmbPace = new QComboBox(body);
    for (const int tenths : RunSession::kPaces) {
        // The item shows the multiple but stores whole tenths, as the session uses them: 25
        // appears as ×2.5. Integers make the findData lookups in FollowSession exact.
        cmbPace->addItem(QStringLiteral("×%1").arg(tenths / 10.0), tenths);
    }
    cmbPace->setAccessibleName(QStringLiteral("Pace"));
    cmbPace->setAccessibleDescription(
        QStringLiteral("Simulated time per real second, as a multiple of the original pace"));
    paceLabel->setBuddy(cmbPace);
    btnPause = button(QStringLiteral("&Pause"),
                      QStringLiteral("Holds the run where it is; it goes on when released"));
    // A click toggles the button first and then reports the new state, which goes to the session.
    // Setting the state from code does not emit clicked, so the session's PausedChanged cannot
    // echo back.
    btnPause->setCheckable(true);
    btnStep = button(QStringLiteral("Single S&tep"),
                     QStringLiteral("Takes one 1 ms step now, pausing the run (or beginning one, "
                                    "paused)"));
    bottom->addWidget(paceLabel);
    bottom->addWidget(cmbPace);
    bottom->addWidget(btnPause);
    bottom->addWidget(btnStep);
    layout->addLayout(bottom);

    SetPlot(body, QStringLiteral("Protocol status"));

    using rsn::GuardedSlot;
    connect(btnLoadPreset, &QPushButton::clicked, this,
            GuardedSlot(this, &ProtocolWindow::LoadPreset));
    connect(btnAdd, &QPushButton::clicked, this, GuardedSlot(this, &ProtocolWindow::AddSegment));
    connect(btnRemove, &QPushButton::clicked, this,
            GuardedSlot(this, &ProtocolWindow::RemoveSegment));
    connect(btnDuplicate, &QPushButton::clicked, this,
            GuardedSlot(this, &ProtocolWindow::DuplicateSegment));
    connect(btnMoveUp, &QPushButton::clicked, this, GuardedSlot([this] { MoveSegment(-1); }));
    connect(btnMoveDown, &QPushButton::clicked, this, GuardedSlot([this] { MoveSegment(1); }));
    connect(btnApplyNext, &QPushButton::clicked, this, GuardedSlot([this] { Apply(false); }));
    connect(btnApplyNow, &QPushButton::clicked, this, GuardedSlot([this] { Apply(true); }));
    // The view gets a new selection model in setModel, so this connection has to come after that
    // call. A row picked by the user clears the last refusal; while ChooseRow is moving the
    // selection, the message is left to its callers.
    connect(lstSegments->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            GuardedSlot([this] {
                if (!choosing) {
                    lblRefusal->clear();
                }
                ShowSegment();
            }));
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so showing
    // a pace reported by the session does not set it again.
    connect(cmbPace, &QComboBox::activated, this, GuardedSlot([this](int index) {
                session.SetPaceTenths(cmbPace->itemData(index).toInt());
            }));
    connect(btnPause, &QPushButton::clicked, this,
            GuardedSlot([this](bool checked) { session.SetPaused(checked); }));
    connect(btnStep, &QPushButton::clicked, this, GuardedSlot([this] { session.SingleStep(); }));
}

// A row of the form for each field of the table, mapped to the field's column of the list.
void ProtocolWindow::BuildForm(QWidget* box) {
    // One index i serves the field table, the form's rows, the fields vector and, through
    // FieldColumn, the model's columns. ShowSegment and FieldOf rely on this, so a row inserted
    // into the form without a table entry would shift what they show or return.
    form = new QFormLayout;
    const auto table = rsn::AllSegmentFields();
    for (size_t i = 0; i < table.size(); ++i) {
        const rsn::SegmentFieldInfo& info = table[i];
        const QString unit = Utf8(info.unit);
        // The table holds a pointer to a member of Segment; whatever is not a float member is
        // treated as a whole number by the field box.
        const bool whole = !std::holds_alternative<float Segment::*>(info.field);
        auto* field = new FieldBox(whole, unit, info.step, box);
        const QString name = Utf8(info.label);
        field->setAccessibleName(unit.isEmpty() ? name
                                                : QStringLiteral("%1 in %2").arg(name, unit));
        field->setAccessibleDescription(Utf8(info.help));
        field->setToolTip(Utf8(info.help));
        auto* label = new QLabel(name + QLatin1Char(':'), box);
        label->setBuddy(field);
        form->addRow(label, field);
        fields.push_back(field);
        mapper->addMapping(field, SegmentListModel::FieldColumn(i));
        // A finished entry goes through the delegate, which is also the mapper's, so typed values
        // take the mapper's path into the model. The answer comes back as one of the two signals
        // connected below.
        connect(field, &FieldBox::Entered, this,
                rsn::GuardedSlot([this, field] { delegate->Enter(field); }));
    }
    // The property is named because a label has no user property for the mapper to write to by
    // default.
    mapper->addMapping(lblKind, SegmentListModel::kKindColumn, "text");
    // A value taken: the list's line and the fields show it (the mapper), the drawing follows.
    connect(segments, &SegmentListModel::dataChanged, this, [this] {
        lblRefusal->clear();
        DraftChanged();
    });
    // A value refused: its reason, and the field shows the segment's value again.
    connect(segments, &SegmentListModel::Refused, this, [this](const QString& message) {
        lblRefusal->setText(message);
        mapper->revert();
    });
}

// Signals tell only of later changes, so the locks, the pace and the pause state are also read
// once here. The window may be opened in the middle of a run.
void ProtocolWindow::FollowSession() {
    // A lesson's page may hold the run's protocol: the list can be edited, not applied.
    auto showLocks = [this] {
        ShowLock(btnApplyNext, session.Locks().protocol, session.LockReason());
        ShowLock(btnApplyNow, session.Locks().protocol, session.LockReason());
    };
    connect(&session, &RunSession::LocksChanged, this, showLocks);
    showLocks();
    // The next protocol replaces the whole draft, including edits not yet applied. The row number
    // is kept where the new list is long enough, so the user's place in the list survives.
    connect(&session, &RunSession::ProtocolChanged, this,
            rsn::GuardedSlot([this] { LoadDraft(session.NextProtocol(), Row()); }));
    // A pace that is not among the listed ones gives index -1, and the combo box then shows no
    // choice.
    connect(&session, &RunSession::PaceChanged, this,
            [this](int tenths) { cmbPace->setCurrentIndex(cmbPace->findData(tenths)); });
    connect(&session, &RunSession::PausedChanged, this, [this](bool paused) {
        btnPause->setChecked(paused);
        Refresh();
    });
    connect(&session, &RunSession::RunningChanged, this, [this] {
        UpdateButtons();
        Refresh();
    });
    cmbPace->setCurrentIndex(cmbPace->findData(session.PaceTenths()));
    btnPause->setChecked(session.Paused());
}

int ProtocolWindow::Row() const {
    const QModelIndex current = lstSegments->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Finds a field by its name in the table rather than its label; the result is null when no entry
// has that name.
FieldBox* ProtocolWindow::FieldOf(std::string_view name) const {
    const auto table = rsn::AllSegmentFields();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) {
            return fields[i];
        }
    }
    return nullptr;
}

// Selects the nearest row that exists. With three rows the limits are 0 and 2, so 5 becomes 2 and
// -1 becomes 0. In an empty list last is -1 and both limits are -1, which gives an invalid index
// and so clears the choice.
void ProtocolWindow::ChooseRow(int row) {
    const int last = segments->rowCount() - 1;
    choosing = true;
    lstSegments->setCurrentIndex(segments->index(std::clamp(row, std::min(0, last), last)));
    choosing = false;
    // The selection signal does not fire when the current index stays the same, though the segment
    // at that row may be another one, so the form is refreshed here in any case.
    ShowSegment();
}

// The model is filled before the row is chosen, since ChooseRow clamps against the new row count.
// Only the window's draft changes here; nothing is sent to the session.
void ProtocolWindow::LoadDraft(const rsn::Protocol& protocol, int row) {
    segments->SetProtocol(protocol);
    lblRefusal->clear();
    ChooseRow(row);
    DraftChanged();
}

void ProtocolWindow::ShowSegment() {
    const int row = Row();
    const bool chosen = row >= 0;
    if (chosen) {
        // This reloads the fields even if the row number is unchanged. The mapper ignores an index
        // of -1 and would keep the old kind's name, so the other branch writes the label itself.
        mapper->setCurrentIndex(row); // the kind's name and the fields
    } else {
        lblKind->setText(QStringLiteral("No segment chosen"));
    }
    const auto table = rsn::AllSegmentFields();
    for (size_t i = 0; i < table.size(); ++i) {
        // Only the fields that the segment's kind uses are visible. The test of chosen must come
        // first, as it keeps row -1 from being used as an index.
        form->setRowVisible(int(i), chosen && table[i].Has(Draft().segments[size_t(row)].kind));
    }
    UpdateButtons();
}

// With three segments, row 0 cannot move up and row 2 cannot move down; without a chosen row all
// four editing buttons are off. Pause follows the run, not the list, so RunningChanged calls this
// too.
void ProtocolWindow::UpdateButtons() {
    const int row = Row();
    const int count = segments->rowCount();
    btnRemove->setEnabled(row >= 0);
    btnDuplicate->setEnabled(row >= 0);
    btnMoveUp->setEnabled(row > 0);
    btnMoveDown->setEnabled(row >= 0 && row + 1 < count);
    btnPause->setEnabled(session.Running());
}

// The list changed: the drawing, its description and the status follow at once.
void ProtocolWindow::DraftChanged() {
    curveChanged = true;
    UpdateButtons();
    RefreshNow();
}

// The holding current is part of both the curve and its description, so a change to it needs the
// same rebuild as a change to the draft.
void ProtocolWindow::CurrentChanged() {
    curveChanged = true;
    Refresh();
}

void ProtocolWindow::showEvent(QShowEvent* event) {
    ViewWindow::showEvent(event);
    RefreshNow();
}

void ProtocolWindow::AddSegment() {
    // The new segment starts where the draft ends: at 100 ms in an empty list, at 600 ms if the
    // draft ends there. The end is a 64-bit number; the cap of 100,000,000 keeps the cast to 32
    // bits from wrapping.
    Segment added = rsn::DefaultSegment(Kind(cmbKind->currentData().toInt()));
    // After the protocol's last segment.
    added.start = uint32_t(std::min<uint64_t>(Draft().Empty() ? 100 : Draft().End(), 100'000'000));
    const int row = segments->rowCount();
    segments->Insert(row, added);
    ChooseRow(row);
    DraftChanged();
}

void ProtocolWindow::RemoveSegment() {
    const int row = Row();
    if (row < 0) {
        return;
    }
    // The following segment moves into this row number and becomes the chosen one. If the last row
    // was removed, ChooseRow falls back to the new last row, or to none.
    segments->Remove(row);
    ChooseRow(row);
    DraftChanged();
}

void ProtocolWindow::MoveSegment(int by) {
    const int row = Row();
    const int to = row + by;
    // The limits are tested here as well as in UpdateButtons: row 0 moved by -1 gives -1 and does
    // nothing. The choice then follows the segment to its new row, so repeated clicks keep moving
    // the same one.
    if (row < 0 || to < 0 || to >= segments->rowCount()) {
        return;
    }
    segments->Move(row, to);
    ChooseRow(to);
    DraftChanged();
}

void ProtocolWindow::DuplicateSegment() {
    const int row = Row();
    if (row < 0) {
        return;
    }
    segments->Insert(row + 1, Draft().segments[size_t(row)]);
    // The copy becomes the chosen segment, ready to be edited while the one above stays as it was.
    ChooseRow(row + 1);
    DraftChanged();
}

void ProtocolWindow::LoadPreset() {
    const int index = cmbPreset->currentIndex();
    if (index < 0) {
        return;
    }
    LoadDraft(ProtocolPresets()[size_t(index)].protocol, 0);
}

// With atOnce false the protocol waits for the next start; with true it also concerns the run
// going on. The draft stays in the list either way.
void ProtocolWindow::Apply(bool atOnce) {
    session.SetProtocol(Draft(), atOnce);
}

void ProtocolWindow::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    // The step count of an earlier run must not show before the first sample of this one arrives.
    now = 0;
    Refresh();
}

void ProtocolWindow::Stepped(const rsn::RunSample& sample) {
    now = sample.step;
    Refresh();
}

void ProtocolWindow::RunStopped(uint64_t /*steps*/) {
    now = 0;
    Refresh();
}

// Compares three protocols: the draft in the list, the one the next start takes and the one the
// run uses. The curve and its spoken description are rebuilt only when curveChanged is set, since
// an ordinary step moves just the mark and the status text.
void ProtocolWindow::RefreshNow() {
    const rsn::Protocol& draft = Draft();
    if (curveChanged) {
        curveChanged = false;
        plot->SetCurve(session.Current(), draft);
        QString description = QStringLiteral("Holding current %1 pA")
                                  .arg(QString::fromStdString(rsn::FloatText(session.Current())));
        if (draft.Empty()) {
            description += QStringLiteral(", no segments.");
        } else {
            description += QStringLiteral(", then over %1 ms:").arg(draft.End());
            for (const Segment& segment : draft.segments) {
                description += QLatin1Char(' ') + SegmentText(segment) + QLatin1Char('.');
            }
        }
        plot->setAccessibleDescription(description);
    }
    // Zero removes the mark, so no line is left on the plot once the run has ended.
    plot->SetNow(session.Running() ? now : 0);
    QString text;
    if (session.Running()) {
        text = QStringLiteral("Running%1 at %2 ms: the run uses %3")
                   .arg(session.Paused() ? QStringLiteral(" (paused)") : QString())
                   .arg(now)
                   .arg(CountText(session.ActiveProtocol()));
        // The next protocol is named only when it differs from the active one, for example:
        // "Running (paused) at 250 ms: the run uses 2 segments; the next Start takes 1 segment."
        if (!rsn::SameProtocol(session.NextProtocol(), session.ActiveProtocol())) {
            text +=
                QStringLiteral("; the next Start takes %1").arg(CountText(session.NextProtocol()));
        }
        text += QLatin1Char('.');
    } else {
        text = QStringLiteral("Not running: the next Start takes %1.")
                   .arg(CountText(session.NextProtocol()));
    }
    // The draft is compared by content with the next protocol, so undoing an edit by hand makes
    // the list count as applied again.
    text += rsn::SameProtocol(draft, session.NextProtocol())
                ? QStringLiteral(" The list is applied.")
                : QStringLiteral(" The list is not applied yet.");
    lblStatus->setText(text);
}
