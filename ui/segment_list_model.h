#pragma once
// A protocol's segments as a list model: one row a segment, shown as one line of text. The
// segment's kind and each field of the model's table of segment fields (rsn::AllSegmentFields)
// are further columns of the row, the sections a QDataWidgetMapper maps to a form; a field's
// value is read and written as text, checked as a segment's record is, so that a value reaches
// the segment as typed or is refused with a reason. Columns, labels and checks all come from
// the tables: a new kind of segment needs nothing here.

#include "model/protocol.h"

#include <QAbstractListModel>
#include <QString>

#include <cstddef>

// One line of text for a segment, as the list shows it: "Pulse from 100 ms for 120 ms: -1200 pA".
QString SegmentText(const rsn::Segment& segment);
// A field's value as a field shows it: a whole number, or the shortest text of a float.
QString SegmentFieldText(const rsn::Segment& segment, size_t field);

class SegmentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Column 0 is the line the list shows; then the kind's name; then the fields, in the
    // table's order.
    static constexpr int kKindColumn = 1;
    static constexpr int kFirstFieldColumn = 2;
    static int FieldColumn(size_t field) { return kFirstFieldColumn + int(field); }

    explicit SegmentListModel(QObject* parent);

    const rsn::Protocol& Protocol() const { return protocol_; }
    // In place of every segment listed.
    void SetProtocol(const rsn::Protocol& protocol);
    // A segment inserted at `row`.
    void Insert(int row, const rsn::Segment& segment);
    void Remove(int row);
    // The segment at `row` goes to `to`, the others keeping their order.
    void Move(int row, int to);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // A list with more than one column: the list view shows column 0, the form the others.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A field's text (Qt::EditRole): the segment takes its value, or Refused tells why not and
    // nothing changes.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // "Duration “0” refused: the duration must be at least 1 ms."
    void Refused(const QString& message);

private:
    rsn::Protocol protocol_;
};
