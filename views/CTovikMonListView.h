#pragma once
// The trace list: one row per record of the document's trace buffer, thirteen columns of summary
// texts, the selection driving the other views of the document. It is also the window that takes
// the live records from the capture reader.
//
// Live records. The reader hands over one record and waits for the acknowledge, so an event-loop
// turn holds one record. PostTraceRecord (reader thread) queues a call onto the window thread that
// takes the record and gives it to the document at once, which appends it, updates the views and
// acknowledges; the rows those updates announce are inserted together when a short single-shot
// timer runs out, and the list then follows the newest row once.
//
// The view releases itself from its document's reader first thing in its destructor, so the
// reader never posts to a view that is going.

#include "docview/View.h"
#include "trace/CaptureReader.h"
#include "views/TraceListModel.h"

#include <QTableView>
#include <QTimer>

namespace tovik::views {

class TraceRowDelegate;

class CTovikMonListView : public QTableView, public docview::View, public trace::TraceRecordTarget {
public:
    // How long new rows wait to be inserted together: about one frame of the screen.
    static constexpr int kRowFlushMilliseconds = 16;

    explicit CTovikMonListView(QWidget* parent = nullptr);
    ~CTovikMonListView() override;

    // docview::View. The first update fills the list and offers the view as the reader's target.
    void OnInitialUpdate() override;
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;

    // trace::TraceRecordTarget, called on the reader thread.
    void PostTraceRecord(trace::TraceRecordHandOff handOff) override;

    const TraceListModel& Model() const { return *m_model; }
    bool IsActiveViewOfFrame() const;
    // Rows announced and not inserted yet; FlushRows inserts them now.
    bool HasPendingRows() const { return m_pendingRows > m_model->rowCount(); }
    void FlushRows();

    // Column widths are those given for an 8-point font, widened in the same measure as the
    // view's font is wider than that.
    static int ScaledColumnWidth(int nominal, const QFontMetrics& metrics);

private:
    void TakeRecord(const trace::TraceRecordHandOff& handOff);
    void OnRowSelected(int row);
    // Scrolls vertically until the row shows; the horizontal position stays.
    void ShowRow(docview::HintValue row);

    TraceListModel* m_model;
    TraceRowDelegate* m_delegate;
    QTimer m_flushTimer;
    int m_pendingRows = 0;
};

}  // namespace tovik::views
