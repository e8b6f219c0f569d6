#include "connection/CTovikLogDoc.h"

#include "connection/ConnectionTexts.h"
#include "connection/TraceSaving.h"
#include "docview/CommandIds.h"
#include "platform/File.h"

namespace tovik::connection {

CTovikLogDoc::CTovikLogDoc(LogDocumentUi& ui) : m_ui(ui), m_pTraceBuffer(std::make_unique<trace::CTraceBuffer>())
{
    AddUpdateHandler(docview::kCmdFileOpen, [this](docview::CommandUpdate& update) { OnUpdateFileOpen(update); });
}

CTovikLogDoc::~CTovikLogDoc() = default;

bool CTovikLogDoc::OpenAsThePlatformDoes(const std::string& path)
{
    // The platform opens the file for reading and closes it again before the document reads it.
    platform::File file = platform::File::Open(path, platform::kAccessRead, platform::kShareRead | platform::kShareWrite,
                                               platform::Disposition::OpenExisting);
    if (!file.IsOpen()) {
        m_ui.ShowMessage(std::string(kFailedToOpenDocumentText) + path);
        return false;
    }
    return true;
}

bool CTovikLogDoc::OnOpenDocument(const std::string& path)
{
    if (!OpenAsThePlatformDoes(path))
        return false;
    if (!docview::Document::OnOpenDocument(path))
        return false;
    trace::LoadResult result = trace::LoadResult::Failed;
    trace::CTraceBuffer& buffer = *m_pTraceBuffer;
    // No view reads the buffer until the document has opened, so the load may fill it elsewhere.
    RunLongWorkAndReport(m_ui, std::string(kLoadingLogLabel) + path, [&](const platform::ProgressCallback& progress) {
        result = buffer.LoadLogFile(path, progress);
        return result == trace::LoadResult::Loaded;
    });
    if (result != trace::LoadResult::Loaded) {
        buffer.RemoveAllRecords();
        return false;
    }
    return true;
}

bool CTovikLogDoc::OnSaveDocument(const std::string& path)
{
    // A document made empty by the New command has no file to save.
    if (path.empty())
        return false;
    SaveFileDialog dialog = TraceSaveDialog(path);
    for (;;) {
        const std::optional<SaveFileChoice> choice = m_ui.AskSaveFile(dialog);
        if (!choice)
            return false;
        if (choice->path == path)
            return true;
        // Whatever the filter and the extension: a log document is never converted to text.
        if (MoveTraceLog(m_ui, path, choice->path)) {
            SetPathName(choice->path, true);
            return true;
        }
        dialog.initialName = choice->path;
        dialog.initialFilter = choice->filter;
    }
}

void CTovikLogDoc::OnCloseDocument()
{
    docview::Document::OnCloseDocument();
    m_pTraceBuffer.reset();
}

void CTovikLogDoc::DeleteContents()
{
    if (m_pTraceBuffer)
        m_pTraceBuffer->RemoveAllRecords();
}

void CTovikLogDoc::OnUpdateFileOpen(docview::CommandUpdate& update) const
{
    update.Enable(!m_ui.IsAdapterDocOpen());
}

}  // namespace tovik::connection
