#pragma once
// The log document: one per trace log opened from disk. It loads every record of the file once,
// when it opens, into its own trace buffer and never changes afterwards: no adapter, no
// connection, no live reader, never modified. Its Save moves the file to another name (a log is
// never converted to text). Windows are reached only through LogDocumentUi.

#include "connection/LogDocumentUi.h"
#include "connection/TraceDocument.h"
#include "trace/CTraceBuffer.h"

#include <memory>
#include <string>

namespace tovik::connection {

class CTovikLogDoc : public TraceDocument {
public:
    explicit CTovikLogDoc(LogDocumentUi& ui);
    ~CTovikLogDoc() override;

    // TraceDocument. The records of a log come all at once when it opens: its views register for
    // no hand-off.
    trace::CTraceBuffer* GetTraceBuffer() const override { return m_pTraceBuffer.get(); }

    // docview::Document
    // Opens the file as the platform does (its own message when it cannot), then loads it, off
    // the window thread where the windows can, with the loader's messages. True exactly when the
    // whole file loaded; a cancelled load opens nothing and says nothing.
    bool OnOpenDocument(const std::string& path) override;
    // The save dialog over path; the same path saves nothing, another moves the file there. The
    // document then goes on under the new name. A move that fails is told and the dialog comes
    // again; Cancel leaves everything as it was (false).
    bool OnSaveDocument(const std::string& path) override;
    // The windows go, then the records with the trace buffer.
    void OnCloseDocument() override;
    void DeleteContents() override;

    // Open Adapter, from a log window: enabled exactly while no adapter document exists.
    void OnUpdateFileOpen(docview::CommandUpdate& update) const;

private:
    bool OpenAsThePlatformDoes(const std::string& path);

    LogDocumentUi& m_ui;
    std::unique_ptr<trace::CTraceBuffer> m_pTraceBuffer;
};

}  // namespace tovik::connection
