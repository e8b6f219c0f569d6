#pragma once
// How the trace views reach their document's side of a trace: the record buffer they show, the
// record hand-off of a live trace, and the document's choice of the view that receives the
// reader's records. A view that shows no trace document gets null and nothing happens.

#include "trace/CTraceBuffer.h"

#include <functional>

namespace tovik::docview {
class View;
}

namespace tovik::views {

// The buffer of the document the view shows, asked afresh each time: it goes away when the
// document closes, before the view does.
trace::CTraceBuffer* TraceBufferOf(const docview::View& view);

// The receiver of the records the reader hands to the view: the view's document appends each
// record (and updates its views and acknowledges). Empty when the document takes no live records.
std::function<void(const trace::TraceReaderParams&)> LiveRecordReceiverOf(docview::View& view);

// The view offers itself as the target of the document's capture reader, and withdraws; after
// the release the reader no longer posts to the view.
void OfferTraceTarget(docview::View& view, trace::TraceRecordTarget& target);
void ReleaseTraceTarget(docview::View& view);

}  // namespace tovik::views
