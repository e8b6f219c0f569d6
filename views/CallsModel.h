#pragma once
// The table of a trace's calls, one row per call, over the analysis the trace's windows share.
// Each time the analysis grew the model tells the views: new calls become new rows at the end,
// and the rows of calls that were still open are refreshed (a call's row changes only until its
// RELEASE COMPLETE, so the work per record stays small).

#include "views/SharedTraceAnalysis.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace tovik::views {

class CallsModel : public QAbstractTableModel {
public:
    // The model keeps the analysis as long as it lives.
    explicit CallsModel(std::shared_ptr<SharedTraceAnalysis> analysis, QObject* parent = nullptr);

    const analysis::TraceAnalysis& Analysis() const { return m_shared->Analysis(); }
    // The call number of a row (1, 2, ...).
    static int CallOfRow(int row) { return row + 1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Takes the calls the analysis gained and the changes of those that were open.
    void Update();

    std::shared_ptr<SharedTraceAnalysis> m_shared;
    int m_rows = 0;
    std::vector<int> m_openRows;  // rows whose call had not ended at the last Follow
};

}  // namespace tovik::views
