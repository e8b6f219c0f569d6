/*
 * Maps the rows of a filtered list to record indexes and back. While a filter can leave rows out,
 * m_records holds the passing records in ascending order; otherwise row and record are the same
 * number and the vector stays empty. Rows added to the source go through TakeRows(), which tests
 * just the new ones, while SetFilter() and a source reset run Refilter() over the whole list.
 * m_taken marks how far the list has been looked at in both cases.
 */
#include "views/TraceFilterModel.h"

#include <algorithm>

namespace tovik::views {

TraceFilterModel::TraceFilterModel(TraceListModel& source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    // The proxy base answers data() from this source by way of mapToSource(); row changes are
    // passed on by the connections below.
    QAbstractProxyModel::setSourceModel(&source);
    connect(&source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& under, int, int last) {
                // last + 1 is the list's new length because rows are added only at its end.
                if (!under.isValid())
                    TakeRows(last + 1);
            });
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&source, &QAbstractItemModel::modelReset, this, [this] {
        Refilter();
        endResetModel();
    });
    // No insertion will be signalled for rows the list already has.
    m_taken = source.rowCount();
}

TraceFilterModel::~TraceFilterModel() = default;

void TraceFilterModel::SetFilter(analysis::TraceFilter filter)
{
    beginResetModel();
    m_filter = std::move(filter);
    Refilter();
    endResetModel();
}

// Changes the row count without signalling it, so callers keep it between beginResetModel() and
// endResetModel().
void TraceFilterModel::Refilter()
{
    m_filtering = !m_filter.PassesEverything();
    m_usesCalls = m_filter.UsesCalls();
    m_records.clear();
    // clear() alone would keep the memory of a long result after the filter is switched off.
    m_records.shrink_to_fit();
    m_taken = m_source.rowCount();
    if (!m_filtering)
        return;
    const trace::CTraceBuffer* buffer = m_source.Buffer();
    if (!buffer)
        return;
    for (int record = 0; record < m_taken; ++record) {
        if (Passes(*buffer, record))
            m_records.push_back(record);
    }
}

void TraceFilterModel::TakeRows(int count)
{
    if (count <= m_taken)
        return;
    if (!m_filtering) {
        beginInsertRows(QModelIndex(), m_taken, count - 1);
        m_taken = count;
        endInsertRows();
        return;
    }
    const trace::CTraceBuffer* buffer = m_source.Buffer();
    const std::size_t before = m_records.size();
    // The exact range must be announced before rows appear, so the passing records are gathered
    // first. With 10 rows shown and 51 and 53 passing out of new records 50 to 54, rows 10 to 11
    // are announced.
    std::vector<int> passing;
    if (buffer) {
        for (int record = m_taken; record < count; ++record) {
            if (Passes(*buffer, record))
                passing.push_back(record);
        }
    }
    // Moved on even if nothing passes, or the next growth would test these records again.
    m_taken = count;
    if (passing.empty())
        return;
    const int first = static_cast<int>(before);
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(passing.size()) - 1);
    m_records.insert(m_records.end(), passing.begin(), passing.end());
    endInsertRows();
}

bool TraceFilterModel::Passes(const trace::CTraceBuffer& buffer, int record)
{
    const trace::CTraceRecord* item = buffer.RecordAt(record);
    if (!item)
        return false;
    if (!m_usesCalls)
        return m_filter.Matches(*item, record);
    // The analysis takes the records in order, each once, whoever asked.
    if (!m_analysis && m_analysisSource)
        m_analysis = m_analysisSource();
    if (!m_analysis)
        m_analysis = std::make_shared<SharedTraceAnalysis>();
    // A count of 7 covers records 0 to 6, so record 7 needs a Follow() first. That takes all the
    // buffer holds, which also serves the records tested next.
    if (m_analysis->Analysis().RecordCount() <= record)
        m_analysis->Follow(buffer);
    return m_filter.Matches(*item, record, &m_analysis->Analysis());
}

int TraceFilterModel::RecordOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_filtering ? m_records[static_cast<std::size_t>(row)] : row;
}

int TraceFilterModel::RowOfRecord(int record) const
{
    if (record < 0 || record >= m_taken)
        return -1;
    if (!m_filtering)
        return record;
    // Relies on the ascending order: in {2, 5, 9}, record 5 is found at row 1, while 6 stops at
    // the 9 and gives -1.
    const auto found = std::lower_bound(m_records.begin(), m_records.end(), record);
    if (found == m_records.end() || *found != record)
        return -1;
    return static_cast<int>(found - m_records.begin());
}

QModelIndex TraceFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TraceFilterModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int TraceFilterModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_filtering ? static_cast<int>(m_records.size()) : m_taken;
}

int TraceFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

bool TraceFilterModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QVariant TraceFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The captions are the list's, whether or not any row passes.
    return m_source.headerData(section, orientation, role);
}

QModelIndex TraceFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    return m_source.index(RecordOfRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex TraceFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != &m_source)
        return QModelIndex();
    // A record the filter leaves out gives row -1, which index() turns into an invalid index.
    return index(RowOfRecord(sourceIndex.row()), sourceIndex.column());
}

}  // namespace tovik::views
