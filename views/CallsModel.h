#pragma once
// The table of a trace's calls, one row per call, over the window's analysis of the trace. Follow
// feeds the analysis the records the buffer gained and tells the views: new calls become new
// rows at the end, and the rows of calls that were still open are refreshed (a call's row changes
// only until its RELEASE COMPLETE, so the work per record stays small).

#include "analysis/TraceAnalysis.h"
#include "trace/CTraceBuffer.h"

#include <QAbstractTableModel>

#include <vector>

namespace tovik::views {

class CallsModel : public QAbstractTableModel {
public:
    explicit CallsModel(std::vector<analysis::ConfiguredTerminal> terminals = {}, QObject* parent = nullptr);

    // Takes the records the buffer gained since the last call.
    void Follow(const trace::CTraceBuffer& buffer);
    const analysis::TraceAnalysis& Analysis() const { return m_analysis; }
    // The call number of a row (1, 2, ...).
    static int CallOfRow(int row) { return row + 1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    analysis::TraceAnalysis m_analysis;
    int m_rows = 0;
    std::vector<int> m_openRows;  // rows whose call had not ended at the last Follow
};

}  // namespace tovik::views
