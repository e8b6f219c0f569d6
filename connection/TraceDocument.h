#pragma once
// What a trace window needs of the document whose trace it shows, whichever document that is (the
// adapter document's live capture, or a saved log): the record list, and a place to register as
// the window the capture reader hands its records to.
//
// A trace view that takes records calls AddTraceView once it shows the document, and
// ReleaseTraceView first thing in its own destructor, while its record target still works. A
// document with a reader hands the records of a trace to the first view registered when the trace
// starts; when that view is released while the reader runs, the reader goes on with the next
// registered view of the document, or stops until one registers, without losing a record or
// handing one over twice.

#include "docview/Document.h"
#include "trace/CTraceBuffer.h"

namespace tovik::connection {

class TraceDocument : public docview::Document {
public:
    // The records; null once the document has closed.
    virtual trace::CTraceBuffer* GetTraceBuffer() const = 0;
    // view takes the records of a live trace through target (which lives as long as the view).
    virtual void AddTraceView(docview::View& /*view*/, trace::TraceRecordTarget& /*target*/) {}
    // view goes: no record is handed to it any more once this returns.
    virtual void ReleaseTraceView(docview::View& /*view*/) {}
};

}  // namespace tovik::connection
