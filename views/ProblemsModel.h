#pragma once
// The list of the problems found in a trace, one row per problem: record, time, severity and the
// sentence. Problems are only ever added, so Follow only inserts rows at the end.

#include "analysis/TraceAnalysis.h"
#include "trace/CTraceBuffer.h"

#include <QAbstractTableModel>

namespace tovik::views {

class ProblemsModel : public QAbstractTableModel {
public:
    explicit ProblemsModel(QObject* parent = nullptr);

    // Takes the records the buffer gained since the last call (the buffer's records are read for
    // the time column, so it must be the one followed).
    void Follow(const trace::CTraceBuffer& buffer);
    const analysis::TraceAnalysis& Analysis() const { return m_analysis; }
    // The record of a row's problem, or -1.
    int RecordOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    analysis::TraceAnalysis m_analysis;
    const trace::CTraceBuffer* m_buffer = nullptr;
    int m_rows = 0;
};

}  // namespace tovik::views
