#pragma once
// Document templates: one kind of document window, made of a document class (a factory the
// program registers) and a frame with its views (a factory the UI layer supplies). A template
// owns the documents it creates until they close.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::docview {

class Document;
class Frame;

// The platform's message when a document window cannot be made.
inline constexpr std::string_view kFailedToCreateDocumentText = "Failed to create empty document.";

// The fields of a template's document string, which separates them with line feeds.
enum class DocString { WindowTitle, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId, RegFileTypeName };

// What the UI layer does for templates.
class FrameFactory {
public:
    virtual ~FrameFactory() = default;

    // Makes a frame with its views for document and attaches each view with
    // document.AddView(view, frame). Null when that fails; views already made go with it.
    virtual Frame* CreateFrame(Document& document) = 0;
    // A message box of the platform's (kFailedToCreateDocumentText).
    virtual void ShowMessage(std::string_view text) = 0;
    virtual void AddToRecentFileList(const std::string& path) = 0;
};

class DocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;

    DocTemplate(std::uint32_t resourceId, std::string docString, DocumentFactory makeDocument, FrameFactory& frames);
    // Destroys the documents still open without closing them; close them first.
    ~DocTemplate();
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    // Selects the menu, icon and document string of the template's windows.
    std::uint32_t GetResourceId() const { return m_resourceId; }
    // One field of the document string; empty when the string has fewer fields.
    std::string GetDocString(DocString field) const;
    FrameFactory& Frames() const { return m_frames; }

    // A document in a new window. An empty path makes a new document (OnNewDocument, titled by
    // the document name and a number); any other path is opened (OnOpenDocument) and becomes the
    // path name. The views then get their first update and the frame is shown. Null when a step
    // fails: a document or frame that cannot be made shows kFailedToCreateDocumentText and is
    // discarded; a document that fails to open or initialise is closed.
    Document* OpenDocumentFile(const std::string& path, bool visible = true);
    // Another window on an open document, which may belong to another template (New Window, the
    // statistics window). The caller runs InitialUpdateFrame. Null after the message on failure.
    Frame* CreateNewFrame(Document& document);
    // First update of the frame's views, the first view made active, the frame shown.
    void InitialUpdateFrame(Frame& frame, Document& document, bool visible = true);

    std::vector<Document*> GetDocuments() const;
    void CloseAllDocuments();

private:
    friend class Document;

    // Called by Document::Close once the document has closed.
    void DestroyDocument(Document& document);

    std::uint32_t m_resourceId;
    std::string m_docString;
    DocumentFactory m_makeDocument;
    FrameFactory& m_frames;
    std::vector<std::unique_ptr<Document>> m_documents;
    int m_untitledCount = 0;
};

}  // namespace tovik::docview
