#pragma once
// The trace list: one row per record of the document's trace buffer, thirteen columns of summary
// texts, the selection driving the other views of the document. It is also the window that takes
// the live records from the capture reader.
//
// Live records. The reader hands over one record and waits for the acknowledge, so an event-loop
// turn would hold one record. PostTraceRecord (reader thread) puts the hand-off in the view's queue
// and, unless one is on its way already, queues a call onto the window thread that drains it: each
// record goes to the document at once, which appends it, updates the views and acknowledges; while
// records keep coming the call waits for the next one a short while (at most kNextRecordWait)
// rather than going back to the event loop for every record, and it returns to the event loop
// after kDrainBudget at the latest. The rows the updates announce are inserted together when a
// short single-shot timer runs out, and the list then follows the newest row once, as long as no
// row is selected or the selection is on the last row (a row the user picks higher up stays in
// sight).
//
// Filter. The view shows its model through a TraceFilterModel: only the rows whose records pass
// the filter, each row still standing for its record, so the selection sent to the other views is
// always a record index of the document's buffer.
//
// The view releases itself from its document's reader first thing in its destructor, so the
// reader never posts to a view that is going.

#include "docview/View.h"
#include "trace/CaptureReader.h"
#include "trace/HandOffQueue.h"
#include "views/TraceFilterModel.h"
#include "views/TraceListModel.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <vector>

namespace tovik::views {

class TraceRowDelegate;

class CTovikMonListView : public QTableView, public docview::View, public trace::TraceRecordTarget {
    Q_OBJECT

public:
    // How long new rows wait to be inserted together: about one frame of the screen.
    static constexpr int kRowFlushMilliseconds = 16;
    // How long one drain of the hand-offs may hold the window thread, and how long it waits for
    // the next record of a running trace.
    static constexpr std::chrono::milliseconds kDrainBudget{8};
    static constexpr std::chrono::milliseconds kNextRecordWait{1};

    explicit CTovikMonListView(QWidget* parent = nullptr);
    ~CTovikMonListView() override;

    // docview::View. The first update fills the list and offers the view as the reader's target.
    void OnInitialUpdate() override;
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;

    // Typing selects the next row whose search text (kSearchTextRole) in the current column starts
    // with the keys typed in quick succession.
    void keyboardSearch(const QString& search) override;

    // TraceRecordTarget, called on the reader thread.
    void PostTraceRecord(trace::TraceRecordHandOff handOff) override;

    // Every row, one per record of the buffer; and the rows shown, those the filter lets through.
    const TraceListModel& Model() const { return *m_model; }
    const TraceFilterModel& Shown() const { return *m_shown; }
    // Shows only the rows whose records pass filter. The selected records that still show stay
    // selected and in sight; otherwise a list at its end stays at its end and any other goes to
    // its top.
    void ApplyFilter(analysis::TraceFilter filter);
    // Where the filter's analysis for call=N comes from (TraceFilterModel::SetAnalysisSource).
    void SetAnalysisSource(SharedTraceAnalysis::Maker source) { m_shown->SetAnalysisSource(std::move(source)); }
    // Whether the filter leaves out any of these records that have rows.
    bool HidesAnyOf(const QList<int>& records) const;
    // Selects the rows of the records (indexes of the document's trace buffer; those that have no
    // row, or that the filter leaves out, are left out), scrolls to the first of them and shows it
    // in the document's other views. With none of them there the selection stays as it is.
    void SelectRecords(const QList<int>& records);
    // Whether new rows scroll the list to the newest row.
    bool FollowsNewest() const { return m_following; }
    bool IsActiveViewOfFrame() const;
    // Rows announced and not inserted yet; FlushRows inserts them now.
    bool HasPendingRows() const { return m_pendingRows > m_model->rowCount(); }
    void FlushRows();

    // Column widths are those given for an 8-point font, widened in the same measure as the
    // view's font is wider than that.
    static int ScaledColumnWidth(int nominal, const QFontMetrics& metrics);

private:
    // On the window thread: the records handed over so far go to the document. Invoked by name,
    // so the queued call is made entirely by Qt.
    Q_INVOKABLE void DrainHandOffs();
    void ScheduleDrain();
    void OnRowSelected(int row);
    void SendSelection(int record);
    // Selects the rows of those records that show, the first of them current, without telling the
    // other views; the first record selected, or -1.
    int SelectRecordRows(const std::vector<int>& records);
    // The list follows the newest row while no row is selected or the last one is.
    void UpdateFollowing();
    bool LastRowInSight() const;
    // Scrolls vertically until the row (of the rows shown) shows; the horizontal position stays.
    void ShowRow(int row);
    void ShowRecord(docview::HintValue record);

    TraceListModel* m_model;
    TraceFilterModel* m_shown;
    QString m_typed;
    QElapsedTimer m_sinceLastKey;
    TraceRowDelegate* m_delegate;
    QTimer m_flushTimer;
    int m_pendingRows = 0;
    trace::HandOffQueue m_handOffs;
    std::atomic<bool> m_drainScheduled{false};
    bool m_selectingRecords = false;
    bool m_following = true;
};

}  // namespace tovik::views
