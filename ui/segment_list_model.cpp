/*
 * Holds a protocol's segments and shows them to Qt as rows of text, with the table of segment
 * fields deciding columns, wording and types. Reading goes from a column through FieldAt to the
 * field's member, which is turned into text. Writing goes the other way on a copy: the text is
 * parsed, the changed segment is checked as a whole, and then it replaces the old one or Refused
 * carries the reason. Changes to the rows sit between Qt's begin and end calls, so that views and
 * stored indexes stay right.
 */
#include "segment_list_model.h"

#include "model/segment_fields.h"
#include "record/float_text.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

using rsn::Segment;
using rsn::SegmentFieldInfo;

namespace {

// The length is passed because a string_view need not end in a zero byte.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Column 2 is field 0. The line and kind columns, columns past the table and an invalid index
// (column -1) give null, so callers may ask before they check the index.
const SegmentFieldInfo* FieldAt(const QModelIndex& index) {
    const int field = index.column() - SegmentListModel::kFirstFieldColumn;
    const auto fields = rsn::AllSegmentFields();
    return field >= 0 && size_t(field) < fields.size() ? &fields[size_t(field)] : nullptr;
}

// The text as a whole number no larger than `largest`, or why not.
std::optional<QString> ReadWhole(const QString& text, uint64_t largest, uint64_t& value) {
    const std::string digits = text.toStdString();
    const char* last = digits.data() + digits.size();
    // "12ms" stops at the m, so end is not last and the text is refused; a sign or a leading space
    // falls to the first-character test. A number too long for 64 bits is still a whole number, so
    // it passes here and is reported below as too large.
    const auto [end, error] = std::from_chars(digits.data(), last, value);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || end != last ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return QStringLiteral("it is not a whole number");
    }
    // On overflow from_chars leaves value untouched, so the error code has to be tested as well as
    // the value.
    if (error == std::errc::result_out_of_range || value > largest) {
        return QStringLiteral("it is larger than %1").arg(largest);
    }
    return std::nullopt;
}

std::optional<QString> ReadDecimal(const QString& text, float& value) {
    const rsn::FloatReading reading = rsn::ReadFloat(text.toStdString());
    if (!reading.value) {
        switch (reading.error) {
        case rsn::FloatError::NotFinite:
            return QStringLiteral("every value must be a finite number");
        case rsn::FloatError::OutOfRange:
            return QStringLiteral("it is beyond the range of a float");
        case rsn::FloatError::NotANumber:
            // Leaves the switch for the general answer below it.
            break;
        }
        return QStringLiteral("it is not a number");
    }
    value = *reading.value;
    return std::nullopt;
}

// Sets the field's member from its text: the reason when the text is no value for it.
std::optional<QString> ReadField(Segment& segment, const SegmentFieldInfo& info,
                                 const QString& text) {
    // The table keeps a pointer to a member for each field, of differing types. The visit compiles
    // this body once per type, and the member's own type picks the reader.
    return std::visit(
        [&](auto Segment::*member) -> std::optional<QString> {
            using Value = std::remove_reference_t<decltype(segment.*member)>;
            if constexpr (std::is_same_v<Value, float>) {
                return ReadDecimal(text, segment.*member);
            } else {
                // Read at full width and held to the largest number the member's type can take, so
                // the conversion below cannot cut off digits.
                uint64_t whole = 0;
                std::optional<QString> why =
                    ReadWhole(text, std::numeric_limits<Value>::max(), whole);
                if (!why) {
                    segment.*member = Value(whole);
                }
                return why;
            }
        },
        info.field);
}

} // namespace

// The field must be a valid position in the table. Whether the segment's kind has that field is
// left to the caller to ask.
QString SegmentFieldText(const Segment& segment, size_t field) {
    return std::visit(
        [&segment](auto Segment::*member) {
            if constexpr (std::is_same_v<decltype(member), float Segment::*>) {
                return QString::fromStdString(rsn::FloatText(segment.*member));
            } else {
                return QString::number(segment.*member);
            }
        },
        rsn::AllSegmentFields()[field].field);
}

QString SegmentText(const Segment& segment) {
    const rsn::SegmentKindInfo& kind = rsn::KindInfoOf(segment.kind);
    // The kind's line is a pattern with field names in braces: with a start of 100, "{start}"
    // becomes "100". Only fields the kind has are filled in, so the pattern should name no others.
    QString line = Utf8(kind.line);
    const auto fields = rsn::AllSegmentFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Has(segment.kind)) {
            line.replace(QLatin1Char('{') + Utf8(fields[i].name) + QLatin1Char('}'),
                         SegmentFieldText(segment, i));
        }
    }
    return Utf8(kind.label) + QLatin1Char(' ') + line;
}

SegmentListModel::SegmentListModel(QObject* parent) : QAbstractListModel(parent) {}

void SegmentListModel::SetProtocol(const rsn::Protocol& protocol) {
    // A reset makes the views drop their current row and stored indexes, so a row has to be chosen
    // again afterwards.
    beginResetModel();
    protocol_ = protocol;
    endResetModel();
}

// The row may be from 0 to the number of segments, the latter adding at the end. It is not checked
// here.
void SegmentListModel::Insert(int row, const Segment& segment) {
    beginInsertRows(QModelIndex(), row, row);
    protocol_.segments.insert(protocol_.segments.begin() + row, segment);
    endInsertRows();
}

void SegmentListModel::Remove(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    protocol_.segments.erase(protocol_.segments.begin() + row);
    endRemoveRows();
}

void SegmentListModel::Move(int row, int to) {
    // Qt refuses a move of a row onto itself, and endMoveRows() must not follow a refused begin.
    if (row == to) {
        return;
    }
    // Qt names the place before which the row lands, counted before the move.
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), to > row ? to + 1 : to);
    // Copied before the erase destroys it. Moving row 1 of A B C D to 3 tells Qt 4; the erase
    // leaves A C D, and the insert at 3 gives A C D B.
    const Segment moved = protocol_.segments[size_t(row)];
    protocol_.segments.erase(protocol_.segments.begin() + row);
    protocol_.segments.insert(protocol_.segments.begin() + to, moved);
    endMoveRows();
}

int SegmentListModel::rowCount(const QModelIndex& parent) const {
    // A segment has no children, so a valid parent has no rows; Qt asks this of flat models too.
    return parent.isValid() ? 0 : int(protocol_.segments.size());
}

int SegmentListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FieldColumn(rsn::AllSegmentFields().size());
}

QVariant SegmentListModel::data(const QModelIndex& index, int role) const {
    // Display and edit roles get the same text, so a form starts from exactly what the list shows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const Segment& segment = protocol_.segments[size_t(index.row())];
    if (index.column() == 0) {
        return SegmentText(segment);
    }
    if (index.column() == kKindColumn) {
        return Utf8(rsn::KindInfoOf(segment.kind).label);
    }
    const SegmentFieldInfo* info = FieldAt(index);
    // A field that the segment's kind lacks has no value, though its column exists in the row.
    if (info == nullptr || !info->Has(segment.kind)) {
        return {};
    }
    return SegmentFieldText(segment, size_t(index.column() - kFirstFieldColumn));
}

bool SegmentListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const SegmentFieldInfo* info = FieldAt(index);
    if (role != Qt::EditRole || info == nullptr ||
        !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    Segment& segment = protocol_.segments[size_t(index.row())];
    if (!info->Has(segment.kind)) {
        return false;
    }
    const QString text = value.toString();
    // The trial is made on a copy, since a value can be well formed and still be refused for the
    // segment as a whole. Until both checks pass, the listed segment is untouched.
    Segment changed = segment;
    std::optional<QString> why = ReadField(changed, *info, text);
    if (!why) {
        if (const std::optional<std::string> refusal = rsn::Refusal(changed)) {
            why = QString::fromStdString(*refusal);
        }
    }
    if (why) {
        emit Refused(QStringLiteral("%1 “%2” refused: %3.").arg(Utf8(info->label), text, *why));
        return false;
    }
    segment = changed;
    // The whole row is reported, not just the edited column, because the line in column 0 is built
    // from the fields.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags SegmentListModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // Editable by column alone: a field the segment's kind lacks is marked so too, and setData
    // turns the edit down.
    return FieldAt(index) != nullptr ? flags | Qt::ItemIsEditable : flags;
}
