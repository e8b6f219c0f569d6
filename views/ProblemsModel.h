#pragma once
// The list of the problems found in a trace, one row per problem: the record (as the trace list's
// Seq # column shows it), time, severity and the sentence, over the analysis the trace's windows
// share. Problems are only ever added, so each time the analysis grew the model only inserts rows
// at the end.

#include "views/SharedTraceAnalysis.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>

namespace tovik::trace {
class CTraceBuffer;
}

namespace tovik::views {

class ProblemsModel : public QAbstractTableModel {
public:
    using BufferSource = std::function<const trace::CTraceBuffer*()>;

    // The model keeps the analysis as long as it lives; the records' sequence numbers come from
    // the buffer source's buffer (none shown while it has none).
    ProblemsModel(std::shared_ptr<SharedTraceAnalysis> analysis, BufferSource buffer, QObject* parent = nullptr);

    const analysis::TraceAnalysis& Analysis() const { return m_shared->Analysis(); }
    // The record of a row's problem, or -1.
    int RecordOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Update();

    std::shared_ptr<SharedTraceAnalysis> m_shared;
    BufferSource m_buffer;
    int m_rows = 0;
};

}  // namespace tovik::views
