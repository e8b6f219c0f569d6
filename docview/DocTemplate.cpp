/*
 * Creates documents with their windows and keeps them in m_documents until they close. Opening
 * runs in a fixed order: make the document, take ownership, make the frame, fill the document,
 * then update the views and show the frame. Document::Close comes back through DestroyDocument,
 * which frees the document, so pointers handed out by OpenDocumentFile or GetDocuments are valid
 * only until then.
 */
#include "docview/DocTemplate.h"

#include "docview/Document.h"
#include "docview/View.h"

#include <algorithm>

namespace tovik::docview {

DocTemplate::DocTemplate(std::uint32_t resourceId, std::string docString, DocumentFactory makeDocument,
                         FrameFactory& frames)
    : m_resourceId(resourceId), m_docString(std::move(docString)), m_makeDocument(std::move(makeDocument)),
      m_frames(frames)
{
}

DocTemplate::~DocTemplate() = default;

std::string DocTemplate::GetDocString(DocString field) const
{
    // Skips one line feed for each field before the wanted one. With "A\nB\nC", DocName (1) moves
    // start to 2, finds end at 3 and returns "B"; a last field with no line feed after it runs to
    // the end of the string.
    std::size_t start = 0;
    for (int skip = static_cast<int>(field); skip > 0; --skip) {
        start = m_docString.find('\n', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const std::size_t end = m_docString.find('\n', start);
    return m_docString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Document* DocTemplate::OpenDocumentFile(const std::string& path, bool visible)
{
    std::unique_ptr<Document> made = m_makeDocument ? m_makeDocument() : nullptr;
    if (!made) {
        m_frames.ShowMessage(kFailedToCreateDocumentText);
        return nullptr;
    }
    Document& document = *made;
    document.m_template = this;
    m_documents.push_back(std::move(made));

    Frame* frame = m_frames.CreateFrame(document);
    if (!frame) {
        m_frames.ShowMessage(kFailedToCreateDocumentText);
        DestroyDocument(document);  // never opened, so there is nothing to close
        return nullptr;
    }
    if (path.empty()) {
        document.SetTitle(GetDocString(DocString::DocName) + std::to_string(++m_untitledCount));
        // The frame exists by now, so failure goes through Close, which destroys the frames of the
        // document's views before the document itself.
        if (!document.OnNewDocument()) {
            document.Close();
            return nullptr;
        }
    } else {
        if (!document.OnOpenDocument(path)) {
            document.Close();
            return nullptr;
        }
        document.SetPathName(path);
    }
    // Until this is set, RemoveView does not close a document that loses its last view.
    document.m_closesWithLastView = true;
    InitialUpdateFrame(*frame, document, visible);
    return &document;
}

Frame* DocTemplate::CreateNewFrame(Document& document)
{
    Frame* frame = m_frames.CreateFrame(document);
    if (!frame)
        m_frames.ShowMessage(kFailedToCreateDocumentText);
    return frame;
}

void DocTemplate::InitialUpdateFrame(Frame& frame, Document& document, bool visible)
{
    const std::vector<View*> views = frame.GetViews();
    for (View* view : views)
        if (view->GetDocument() == &document)
            view->OnInitialUpdate();
    if (!frame.GetActiveView() && !frame.GetViews().empty())
        frame.SetActiveView(frame.GetViews().front());
    frame.OnUpdateFrameTitle();
    frame.ActivateFrame(visible);
}

std::vector<Document*> DocTemplate::GetDocuments() const
{
    std::vector<Document*> documents;
    documents.reserve(m_documents.size());
    for (const auto& document : m_documents)
        documents.push_back(document.get());
    return documents;
}

void DocTemplate::CloseAllDocuments()
{
    // Works on a copy because Close erases from m_documents; the check skips a document that
    // closing an earlier one has already destroyed.
    for (Document* document : GetDocuments()) {
        const bool stillOpen = std::any_of(m_documents.begin(), m_documents.end(),
                                           [document](const auto& owned) { return owned.get() == document; });
        if (stillOpen)
            document->Close();
    }
}

void DocTemplate::DestroyDocument(Document& document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [&document](const auto& owned) { return owned.get() == &document; });
    if (it == m_documents.end())
        return;
    // Moved out first, so the destructor runs at the end of the function, when m_documents no
    // longer lists the document.
    std::unique_ptr<Document> owned = std::move(*it);
    m_documents.erase(it);
}

}  // namespace tovik::docview
