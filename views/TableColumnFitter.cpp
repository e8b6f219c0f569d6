#include "views/TableColumnFitter.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <chrono>

namespace tovik::views {

TableColumnFitter::TableColumnFitter(QTableView& table) : QObject(&table), m_table(table)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { FitPendingRows(); });
    QAbstractItemModel* model = table.model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    Take(first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.isValid() && !topLeft.parent().isValid())
                    Take(topLeft.row(), bottomRight.row());
            });
    if (model->rowCount() > 0)
        Take(0, model->rowCount() - 1);
}

void TableColumnFitter::Take(int first, int last)
{
    const bool firstRows = m_fitted.empty();
    if (!m_pending.empty() && first <= m_pending.back().second + 1 && last >= m_pending.back().first - 1) {
        m_pending.back().first = std::min(first, m_pending.back().first);
        m_pending.back().second = std::max(last, m_pending.back().second);
    } else {
        m_pending.emplace_back(first, last);
    }
    if (firstRows)
        FitPendingRows();
    else if (!m_timer.isActive())
        m_timer.start(kFitMilliseconds);
}

void TableColumnFitter::FitPendingRows()
{
    m_timer.stop();
    const int columns = m_table.model()->columnCount();
    const int rows = m_table.model()->rowCount();
    // The first rows size the columns as the table would (no narrower than their headings).
    const bool firstFit = m_fitted.empty();
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    if (firstFit) {
        m_fitted.assign(static_cast<std::size_t>(columns), 0);
        for (int column = 0; column < columns; ++column)
            widths[static_cast<std::size_t>(column)] = m_table.horizontalHeader()->sectionSizeHint(column);
    }
    const auto end = std::chrono::steady_clock::now() + kPassBudget;
    while (!m_pending.empty() && std::chrono::steady_clock::now() < end) {
        auto& [first, last] = m_pending.front();
        if (first <= last && first < rows) {
            for (int column = 0; column < columns; ++column)
                widths[static_cast<std::size_t>(column)] =
                    std::max(widths[static_cast<std::size_t>(column)], CellWidth(first, column));
            ++first;
        }
        if (first > last || first >= rows)
            m_pending.erase(m_pending.begin());
    }
    for (int column = 0; column < columns; ++column)
        Fit(column, widths[static_cast<std::size_t>(column)], firstFit);
    if (!m_pending.empty())
        m_timer.start(kRowsLeftMilliseconds);
}

int TableColumnFitter::CellWidth(int row, int column) const
{
    const int width = m_table.sizeHintForIndex(m_table.model()->index(row, column)).width();
    return m_table.showGrid() ? width + 1 : width;
}

void TableColumnFitter::Fit(int column, int width, bool firstFit)
{
    QHeaderView& header = *m_table.horizontalHeader();
    if (!firstFit && (width <= header.sectionSize(column) || IsLeftToUser(column)))
        return;
    header.resizeSection(column, width);
    m_fitted[static_cast<std::size_t>(column)] = header.sectionSize(column);
}

bool TableColumnFitter::IsLeftToUser(int column) const
{
    const QHeaderView& header = *m_table.horizontalHeader();
    if (header.stretchLastSection() && column == header.count() - 1)
        return false;
    return header.sectionSize(column) != m_fitted[static_cast<std::size_t>(column)];
}

}  // namespace tovik::views
