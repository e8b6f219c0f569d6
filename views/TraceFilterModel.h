#pragma once
// The rows of a trace list that a filter lets through, in their order: a proxy over TraceListModel
// that keeps the record indexes of the rows it shows. While the filter lets everything through it
// keeps nothing and its rows are the list's own.
//
// The list only ever adds rows at its end. Each added row is tested once, when it comes, and the
// rows that pass are added at the proxy's end: a live trace costs one test per record, never a
// rescan. A new filter tests every row once. A filter that looks at calls (call=N) reads the calls
// from the analysis of the trace that the analysis source gives the first time one is needed (the
// one the document's calls window shows, so call N is that window's call N), and brings it up to
// the records it tests. Without a source the proxy makes an analysis of its own.

#include "analysis/TraceFilter.h"
#include "views/SharedTraceAnalysis.h"
#include "views/TraceListModel.h"

#include <QAbstractProxyModel>

#include <memory>
#include <vector>

namespace tovik::views {

class TraceFilterModel : public QAbstractProxyModel {
public:
    explicit TraceFilterModel(TraceListModel& source, QObject* parent = nullptr);
    ~TraceFilterModel() override;

    // Where the analysis for call=N comes from, asked once, when a filter first needs it.
    void SetAnalysisSource(SharedTraceAnalysis::Maker source) { m_analysisSource = std::move(source); }
    // The analysis the filters read, or null while none has needed one.
    const std::shared_ptr<SharedTraceAnalysis>& SharedAnalysis() const { return m_analysis; }

    // Shows only the rows whose records pass filter; with a filter that lets everything pass,
    // every row.
    void SetFilter(analysis::TraceFilter filter);
    // Whether rows may be left out.
    bool IsFiltering() const { return m_filtering; }

    // The record index of a row; -1 for no row.
    int RecordOfRow(int row) const;
    // The row that shows a record; -1 when the list has no row for it or the filter leaves it out.
    int RowOfRecord(int record) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    // The list's rows from m_taken up to count, tested and the passing ones shown.
    void TakeRows(int count);
    void Refilter();
    bool Passes(const trace::CTraceBuffer& buffer, int record);

    TraceListModel& m_source;
    analysis::TraceFilter m_filter;
    bool m_filtering = false;
    bool m_usesCalls = false;
    int m_taken = 0;              // the list's rows looked at so far
    std::vector<int> m_records;   // the records shown, while filtering
    SharedTraceAnalysis::Maker m_analysisSource;
    std::shared_ptr<SharedTraceAnalysis> m_analysis;
};

}  // namespace tovik::views
