#pragma once
// A document: the model behind one or more views. It knows its path name and title, its views
// and whether it has unsaved changes, and it tells its views about changes (UpdateAllViews).
//
// Lifecycle, as the document templates drive it: the template creates the document and a frame
// with its views, then calls OnNewDocument or OnOpenDocument; afterwards the views get their first
// update. Close() runs OnCloseDocument and, for a document that belongs to a template, destroys it.
// A document of a template also closes when its last view goes (its last window was closed).

#include "docview/Commands.h"
#include "docview/UpdateHints.h"

#include <string>
#include <vector>

namespace tovik::docview {

class DocTemplate;
class Frame;
class View;

class Document : public CommandTarget {
public:
    // Takes the Save command (kCmdFileSave), which saves under the path name.
    Document();
    // Views still attached no longer have a document.
    ~Document() override;

    const std::string& GetPathName() const { return m_pathName; }
    // Also makes the path's last component the title and, when asked, enters the path in the
    // recent-file list of the template's UI.
    void SetPathName(const std::string& path, bool addToRecentFileList = true);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title);  // the frames of the views are told

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // Attaches a view, and the frame it lives in (which may be null).
    void AddView(View& view, Frame* frame);
    // Detaches a view from the document and its frame. When the last view of a document that
    // belongs to a template goes after the document was opened, the document closes.
    void RemoveView(View& view);
    const std::vector<View*>& GetViews() const { return m_views; }
    View* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }

    // OnUpdate on every view but the sender, in the order they were added. A view that is
    // removed meanwhile is skipped; one added meanwhile waits for the next update.
    void UpdateAllViews(View* sender, UpdateHint hint = kHintFirstFill, HintValue value = 0);

    // The template that created the document, or null.
    DocTemplate* GetDocTemplate() const { return m_template; }

    // Notifications. The base ones do what every document needs; a derived document does its
    // own work and calls them where it says.
    //
    // Empties the contents and clears the modified flag; false stops the creation.
    virtual bool OnNewDocument();
    // The same for a document opened from path; the path is the derived document's to read.
    virtual bool OnOpenDocument(const std::string& path);
    // Clears the modified flag; the derived document writes to path first.
    virtual bool OnSaveDocument(const std::string& path);
    // Destroys the frames that show the document's views and empties the contents. A derived
    // document does its own closing first and calls this last.
    virtual void OnCloseDocument();
    // Drops the data (called when the document is made new, opened or closed).
    virtual void DeleteContents();

    // OnCloseDocument, then a document that belongs to a template is destroyed: nothing of it may
    // be used once Close returns. A second call while closing does nothing.
    void Close();
    bool IsClosing() const { return m_closing; }

private:
    friend class DocTemplate;

    std::string m_pathName;
    std::string m_title;
    bool m_modified = false;
    bool m_closing = false;
    bool m_closesWithLastView = false;  // set by the template once the document is open
    std::vector<View*> m_views;
    DocTemplate* m_template = nullptr;
};

}  // namespace tovik::docview
