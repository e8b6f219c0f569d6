#pragma once
// A trace view without a window, for a thread that runs its own loop (the CLI, the benchmarks and
// the tests): it shows an adapter document, takes the reader's records through a trace::HandOffQueue and
// hands each one to the document on the thread that runs the queue. What it shows of them is the
// derived view's OnUpdate.

#include "connection/CTovikMonDoc.h"
#include "docview/View.h"
#include "trace/HandOffQueue.h"

#include <chrono>

namespace tovik::connection {

class QueuedTraceView : public docview::View {
public:
    // Leaves the document's trace first: the reader no longer posts here once it is gone.
    ~QueuedTraceView() override;

    // Attaches the view to document (without a frame) and registers it for the records.
    void Show(CTovikMonDoc& document);

    // Waits up to wait for the first hand-off, then gives every record still there to the
    // document's OnTraceRecord, at most limit of them; returns how many.
    int RunHandOffs(std::chrono::milliseconds wait, int limit = trace::HandOffQueue::kNoLimit);
    trace::HandOffQueue& HandOffs() { return m_handOffs; }

private:
    trace::HandOffQueue m_handOffs;
};

}  // namespace tovik::connection
