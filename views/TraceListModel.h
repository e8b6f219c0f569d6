#pragma once
// The table model of a trace list: a row is a record index of the document's CTraceBuffer, and a
// cell's text is formatted from the buffer when the view asks for it; nothing is copied.
//
// The model counts its own rows. They are only ever added, at the end, when the view says so: the
// buffer grows first (a live trace appends a record before the view hears of it), and it goes
// away when its document closes, before the window does. A row whose record is not there (no
// buffer any more) has empty texts.

#include "trace/CTraceBuffer.h"

#include <QAbstractTableModel>

#include <array>
#include <functional>
#include <string_view>

namespace tovik::views {

struct ListColumn {
    std::string_view caption;
    int width;  // pixels for an 8-point font
    Qt::Alignment alignment;
};

inline constexpr int kMessageColumn = 12;

inline constexpr std::array<ListColumn, 13> kListColumns{{
    {"Seq #", 45, Qt::AlignCenter},
    {"Timestamp", 75, Qt::AlignCenter},
    {"B", 20, Qt::AlignCenter},
    {"LN", 40, Qt::AlignCenter},
    {"MOD", 50, Qt::AlignCenter},
    {"Source", 50, Qt::AlignCenter},
    {"Address", 70, Qt::AlignCenter},
    {"FTYP", 50, Qt::AlignCenter},
    {"P", 20, Qt::AlignCenter},
    {"NS", 40, Qt::AlignCenter},
    {"NR", 40, Qt::AlignCenter},
    {"CRV", 60, Qt::AlignCenter},
    {"Message", 250, Qt::AlignLeft | Qt::AlignVCenter},
}};

// The text of one cell. The message column shows the first line of a message of several lines.
QString ListCellText(const trace::CTraceBuffer& buffer, int row, int column);
// A record as the list's Seq # column shows it ("094"): how the program's other windows name a
// record, so that the user finds its row by eye.
QString SequenceText(const trace::CTraceBuffer& buffer, int record);

// The texts the list answers for its own use (typing the start of a row's text finds the row),
// which are not those it paints: the sequence number in plain decimal, the time stamp with a colon
// before the hundredths, the source, and "none" for the other columns.
inline constexpr int kSearchTextRole = Qt::UserRole + 1;
QString ListSearchText(const trace::CTraceBuffer& buffer, int row, int column);

class TraceListModel : public QAbstractTableModel {
public:
    using BufferSource = std::function<const trace::CTraceBuffer*()>;

    // source gives the buffer to read at the moment of asking, or null.
    explicit TraceListModel(BufferSource source, QObject* parent = nullptr);

    // Adds rows at the end up to count; never removes any.
    void GrowTo(int count);
    // The buffer the rows show now, or null.
    const trace::CTraceBuffer* Buffer() const { return m_source ? m_source() : nullptr; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    BufferSource m_source;
    int m_rows = 0;
};

}  // namespace tovik::views
