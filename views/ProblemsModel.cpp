/*
 * Presents the problems an analysis has found as table rows, in the analysis's own order. Update()
 * only appends: rows already announced are never refreshed, so this relies on a problem staying as
 * it was when first listed. The trace buffer is asked for anew through m_buffer whenever a
 * sequence cell is read, and the other cells do without it.
 */
#include "views/ProblemsModel.h"

#include "platform/TextFormat.h"
#include "views/TraceListModel.h"

#include <QBrush>
#include <QColor>

#include <array>
#include <string_view>

namespace tovik::views {
namespace {

// The order must match the column numbers used in data().
constexpr std::array<std::string_view, 4> kColumns{"Seq #", "Time", "Severity", "Problem"};

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QColor SeverityColour(analysis::Severity severity)
{
    switch (severity) {
    case analysis::Severity::Note: return QColor(0x44, 0x66, 0x88);
    case analysis::Severity::Warning: return QColor(0xA0, 0x60, 0x00);
    case analysis::Severity::Error: return QColor(0xB0, 0x10, 0x10);
    }
    // Reached only by a value outside the enumeration; the colour is then invalid.
    return {};
}

}  // namespace

ProblemsModel::ProblemsModel(std::shared_ptr<SharedTraceAnalysis> analysis, BufferSource buffer, QObject* parent)
    : QAbstractTableModel(parent), m_shared(std::move(analysis)), m_buffer(std::move(buffer))
{
    connect(m_shared.get(), &SharedTraceAnalysis::grew, this, [this] { Update(); });
    Update();
}

void ProblemsModel::Update()
{
    const int count = static_cast<int>(Analysis().Problems().size());
    // The analysis can grow without a new problem. With 4 rows and 4 problems the insertion would
    // run from 4 to 3, a range Qt does not allow.
    if (count <= m_rows)
        return;
    beginInsertRows(QModelIndex(), m_rows, count - 1);
    m_rows = count;
    endInsertRows();
}

int ProblemsModel::RecordOfRow(int row) const
{
    // Callers get -1 for a row outside the table and must check for it before using the record.
    if (row < 0 || row >= m_rows)
        return -1;
    return Analysis().Problems()[static_cast<std::size_t>(row)].record;
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ProblemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant ProblemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const analysis::Problem& problem = Analysis().Problems()[static_cast<std::size_t>(index.row())];
    // Only the severity cell is coloured; the others fall through and keep the view's own text
    // colour.
    if (role == Qt::ForegroundRole && index.column() == 2)
        return QBrush(SeverityColour(problem.severity));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: {
        // Both the function and the buffer it returns may be missing, and the cell is then empty.
        const trace::CTraceBuffer* buffer = m_buffer ? m_buffer() : nullptr;
        return buffer ? SequenceText(*buffer, problem.record) : QString();
    }
    case 1: return Latin1(analysis::TimeOfDayText(Analysis().TimeOfRecord(problem.record)));
    case 2: return Latin1(analysis::SeverityText(problem.severity));
    case 3: return Latin1(problem.text);
    default: return {};
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kColumns.size()))
        return {};
    return Latin1(kColumns[static_cast<std::size_t>(section)]);
}

}  // namespace tovik::views
