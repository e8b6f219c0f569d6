/*
 * Collects the rows a table's model inserts or changes as ranges in m_pending and turns them into
 * column widths in time-limited passes. Take queues a range and either runs the first pass at once
 * or leaves it to the timer. FitPendingRows gathers the widest text per column, from the rows on
 * screen and then from the front of the queue, and only afterwards resizes the header through Fit.
 * m_fitted is empty until the first pass and then holds the width each column last got here, which
 * is how a resize by the user is recognised.
 */
#include "views/TableColumnFitter.h"

#include <QHeaderView>
#include <QScrollBar>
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
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HurryForVisibleRows(); });
    if (model->rowCount() > 0)
        Take(0, model->rowCount() - 1);
}

void TableColumnFitter::Take(int first, int last)
{
    const bool firstRows = m_fitted.empty();
    // Only the newest range is merged with, when the new rows overlap or touch it: with 10 to 19
    // waiting last, row 20 makes it 10 to 20, while row 25 starts a range of its own.
    if (!m_pending.empty() && first <= m_pending.back().second + 1 && last >= m_pending.back().first - 1) {
        m_pending.back().first = std::min(first, m_pending.back().first);
        m_pending.back().second = std::max(last, m_pending.back().second);
    } else {
        m_pending.emplace_back(first, last);
    }
    // A running timer is not started again, or rows coming faster than its interval would put the
    // pass off for ever.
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
    // On a later pass a column starts at 0, so one for which nothing was measured stays as it is
    // in Fit.
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    if (firstFit) {
        m_fitted.assign(static_cast<std::size_t>(columns), 0);
        for (int column = 0; column < columns; ++column)
            widths[static_cast<std::size_t>(column)] = m_table.horizontalHeader()->sectionSizeHint(column);
    }
    const auto end = std::chrono::steady_clock::now() + kPassBudget;
    MeasureVisibleRows(widths, end);
    while (!m_pending.empty() && std::chrono::steady_clock::now() < end) {
        // The references change the queued range itself: if time runs out before row 50 of 0 to
        // 999, 50 to 999 stays queued. They dangle after the erase, which therefore comes last.
        auto& [first, last] = m_pending.front();
        if (first <= last && first < rows)
            first = MeasureRows(first, std::min(last, rows - 1), widths, end);
        if (first > last || first >= rows)
            m_pending.erase(m_pending.begin());
    }
    for (int column = 0; column < columns; ++column)
        Fit(column, widths[static_cast<std::size_t>(column)], firstFit);
    if (!m_pending.empty())
        m_timer.start(kRowsLeftMilliseconds);
}

void TableColumnFitter::MeasureVisibleRows(std::vector<int>& widths, std::chrono::steady_clock::time_point end)
{
    const auto [top, bottom] = VisibleRows();
    // A copy, because RemovePending replaces m_pending while these ranges are walked.
    std::vector<std::pair<int, int>> waiting;  // the pending rows on screen
    for (const auto& [first, last] : m_pending)
        if (std::max(first, top) <= std::min(last, bottom))
            waiting.emplace_back(std::max(first, top), std::min(last, bottom));
    for (const auto& [first, last] : waiting) {
        const int next = MeasureRows(first, last, widths, end);
        RemovePending(first, next - 1);
        if (next <= last)
            return;
    }
}

int TableColumnFitter::MeasureRows(int first, int last, std::vector<int>& widths,
                                   std::chrono::steady_clock::time_point end) const
{
    const int columns = static_cast<int>(widths.size());
    int row = first;
    // The clock is read once per row, so a row is measured in all its columns or not at all; with
    // no time left the result is first itself.
    for (; row <= last && std::chrono::steady_clock::now() < end; ++row)
        for (int column = 0; column < columns; ++column)
            widths[static_cast<std::size_t>(column)] =
                std::max(widths[static_cast<std::size_t>(column)], CellWidth(row, column));
    return row;
}

void TableColumnFitter::RemovePending(int first, int last)
{
    if (first > last)
        return;
    std::vector<std::pair<int, int>> kept;
    kept.reserve(m_pending.size() + 1);
    // A range cut in the middle becomes two: taking 40 to 59 off 0 to 99 leaves 0 to 39 and 60 to
    // 99.
    for (const auto& [from, to] : m_pending) {
        if (from < first)
            kept.emplace_back(from, std::min(to, first - 1));
        if (to > last)
            kept.emplace_back(std::max(from, last + 1), to);
    }
    m_pending = std::move(kept);
}

std::pair<int, int> TableColumnFitter::VisibleRows() const
{
    const int rows = m_table.model()->rowCount();
    const int top = m_table.rowAt(0);
    if (top < 0)
        return {0, -1};
    // rowAt gives -1 when the rows end above the bottom of the viewport; the last row is then the
    // last on screen.
    const int bottom = m_table.rowAt(m_table.viewport()->height() - 1);
    return {top, bottom < 0 ? rows - 1 : bottom};
}

bool TableColumnFitter::IsVisibleRowPending() const
{
    const auto [top, bottom] = VisibleRows();
    return std::any_of(m_pending.begin(), m_pending.end(), [top = top, bottom = bottom](const auto& range) {
        return std::max(range.first, top) <= std::min(range.second, bottom);
    });
}

void TableColumnFitter::HurryForVisibleRows()
{
    // remainingTime is -1 for a stopped timer, so that one is not started here. A wait of 80 ms is
    // cut to 20, but one of 15 is kept, so steady scrolling cannot delay the pass.
    if (m_timer.remainingTime() > kRowsLeftMilliseconds && IsVisibleRowPending())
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
    // Read back because the header may not take the width as asked, for instance below its minimum
    // section size; the difference would later pass for a resize by the user.
    m_fitted[static_cast<std::size_t>(column)] = header.sectionSize(column);
}

bool TableColumnFitter::IsLeftToUser(int column) const
{
    const QHeaderView& header = *m_table.horizontalHeader();
    // A stretched last column changes width with the window, so a difference from m_fitted says
    // nothing about the user.
    if (header.stretchLastSection() && column == header.count() - 1)
        return false;
    return header.sectionSize(column) != m_fitted[static_cast<std::size_t>(column)];
}

}  // namespace tovik::views
