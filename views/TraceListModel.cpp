/*
 * Formats the cells of the trace list from the record buffer on demand and presents them as a Qt
 * table model. A row is just a number below the count that GrowTo() raises; data() asks for the
 * buffer at each request and goes to ListCellText() for display or ListSearchText() for the search
 * role. Captions and alignments come from kListColumns, indexed by the same column number.
 */
#include "views/TraceListModel.h"

#include "platform/TextFormat.h"

namespace tovik::views {
namespace {

// Texts are bytes; one of 0x80 or more shows as the Latin-1 character of that value.
QString FromBytes(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string_view FirstLine(std::string_view text)
{
    // Without a line break find_first_of() gives npos and substr() returns the whole text;
    // "SETUP\r\nX" becomes "SETUP".
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

QString SequenceText(const trace::CTraceBuffer& buffer, int record)
{
    // Pads to at least three digits: 7 shows as 007, 1234 in full.
    return FromBytes(platform::FormatText("%03d", buffer.GetSequence(record)));
}

QString ListCellText(const trace::CTraceBuffer& buffer, int row, int column)
{
    switch (column) {
    case 0:
        return SequenceText(buffer, row);
    case 1:
        // Each part has at least two digits, as in 09:05:03.07 after the two leading blanks.
        return FromBytes(platform::FormatText("  %.2d:%.2d:%.2d.%.2d", buffer.GetHour(row), buffer.GetMinute(row),
                                    buffer.GetSecond(row), buffer.GetHundredths(row)));
    case 2:
        return FromBytes(platform::FormatText("%2d", buffer.GetBChannel(row)));
    case 3:
        return FromBytes(platform::FormatText("%2d", buffer.GetLine(row)));
    case 4:
        return FromBytes(buffer.GetKindTag(row));
    case 5:
        return FromBytes(buffer.GetSource(row));
    case 6:
        return FromBytes(buffer.GetAddress(row));
    case 7:
        return FromBytes(buffer.GetFrameType(row));
    case 8:
        return FromBytes(buffer.GetPollFinal(row));
    case 9:
        return FromBytes(buffer.GetSendSeq(row));
    case 10:
        return FromBytes(buffer.GetRecvSeq(row));
    case 11:
        return FromBytes(buffer.GetCallRef(row));
    case kMessageColumn:
        return FromBytes(FirstLine(buffer.GetMessage(row)));
    default:
        return QString();
    }
}

QString ListSearchText(const trace::CTraceBuffer& buffer, int row, int column)
{
    // Search texts are not the cell texts: the sequence number has no leading zeros, 7 and not
    // 007, and a colon stands before the hundredths.
    switch (column) {
    case 0:
        return QString::number(buffer.GetSequence(row));
    case 1:
        return FromBytes(platform::FormatText("  %.2d:%.2d:%.2d:%.2d", buffer.GetHour(row), buffer.GetMinute(row),
                                              buffer.GetSecond(row), buffer.GetHundredths(row)));
    case 2:
        return FromBytes(buffer.GetSource(row));
    default:
        return QStringLiteral("none");
    }
}

TraceListModel::TraceListModel(BufferSource source, QObject* parent)
    : QAbstractTableModel(parent), m_source(std::move(source))
{
}

void TraceListModel::GrowTo(int count)
{
    // An equal or lower count is ignored, so this call cannot take rows away.
    if (count <= m_rows)
        return;
    // Qt wants the first and last new row: growing from 10 to 13 announces 10 to 12.
    beginInsertRows(QModelIndex(), m_rows, count - 1);
    m_rows = count;
    endInsertRows();
}

int TraceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TraceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kListColumns.size());
}

QVariant TraceListModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid indexes, those of another model and those outside the present rows and
    // columns, before the column is used to index kListColumns.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // Alignment depends on the column alone, so it is answered even when there is no buffer.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(kListColumns[static_cast<std::size_t>(index.column())].alignment);
    if (role != Qt::DisplayRole && role != kSearchTextRole)
        return QVariant();
    const trace::CTraceBuffer* buffer = Buffer();
    // Without a buffer the rows remain but their cells are empty.
    if (!buffer)
        return QVariant();
    if (role == kSearchTextRole)
        return ListSearchText(*buffer, index.row(), index.column());
    return ListCellText(*buffer, index.row(), index.column());
}

QVariant TraceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows get no header text, and the range check protects the lookup in kListColumns.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kListColumns.size()))
        return QVariant();
    const ListColumn& column = kListColumns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return FromBytes(column.caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

Qt::ItemFlags TraceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren lets a view skip asking for child rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tovik::views
