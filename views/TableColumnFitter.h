#pragma once
// Keeps the columns of a table as wide as the texts of its rows, also of the rows that come or
// change later (a live trace adds rows and changes those of its open calls). The rows that came or
// changed wait for a short timer and are then measured together, for at most kPassBudget at a
// time (what is left waits kRowsLeftMilliseconds for the next pass), so that rows coming fast, or
// the many of a large log, cost the window thread little; a column is widened only when a text
// wider than it came, and never narrowed. The first rows are measured at once, so that a window
// opens with its columns fitted. A pass measures the waiting rows on screen first and then the
// others in order, and a scroll to rows still waiting brings the next pass forward, so that a
// large log's rows are fitted where the user looks before the rest. A column the user resized is left as the user made it; the last
// one, which stretches over the room left, is only kept from getting narrower than its texts.
//
// For a model that only inserts rows and changes them (no removal, move or reset).

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>
#include <vector>

class QTableView;

namespace tovik::views {

class TableColumnFitter : public QObject {
    Q_OBJECT

public:
    // How long rows that came or changed wait to be measured together.
    static constexpr int kFitMilliseconds = 100;
    // The longest a pass measures rows (a row is some 40 us of twelve columns).
    static constexpr std::chrono::microseconds kPassBudget{2000};
    // How long rows left by a pass wait for the next (the thread is a tenth of its time at them).
    static constexpr int kRowsLeftMilliseconds = 20;

    // Follows the table's model (set before) from now on; the fitter belongs to the table.
    explicit TableColumnFitter(QTableView& table);

    bool IsFitPending() const { return !m_pending.empty(); }
    // Measures rows waiting, for up to kPassBudget, and widens what they need; the timer is
    // started again while rows are left.
    void FitPendingRows();

private:
    void Take(int first, int last);
    // Widens `widths` for the waiting rows on screen, until `end`, and takes them off m_pending.
    void MeasureVisibleRows(std::vector<int>& widths, std::chrono::steady_clock::time_point end);
    // Widens `widths` for the rows first to last, until `end`; returns the row after the last
    // measured.
    int MeasureRows(int first, int last, std::vector<int>& widths, std::chrono::steady_clock::time_point end) const;
    // Takes the rows first to last off m_pending.
    void RemovePending(int first, int last);
    // The rows on screen, first and last (first > last when none).
    std::pair<int, int> VisibleRows() const;
    bool IsVisibleRowPending() const;
    // After a scroll: waiting rows now on screen are measured after kRowsLeftMilliseconds at the latest.
    void HurryForVisibleRows();
    // The width a cell's text needs, as the table measures it when it sizes a column.
    int CellWidth(int row, int column) const;
    // Gives the column width: on the first fit whatever it had, later only when it is wider and
    // the user has not resized the column.
    void Fit(int column, int width, bool firstFit);
    bool IsLeftToUser(int column) const;

    QTableView& m_table;
    QTimer m_timer;
    std::vector<std::pair<int, int>> m_pending;  // ranges of rows, first and last
    std::vector<int> m_fitted;                   // the width each column was last given here
};

}  // namespace tovik::views
