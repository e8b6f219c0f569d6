/*
 * Keeps a document and its views linked in both directions and decides when the document ends.
 * AddView and RemoveView update the document's list, the view's pointers and the frame's list
 * together. Close can be called directly or by RemoveView when the last view goes; it takes down
 * the frames, whose views come back through RemoveView, and m_closing stops that from closing
 * again.
 */
#include "docview/Document.h"

#include "docview/DocTemplate.h"
#include "docview/View.h"

#include <algorithm>

namespace tovik::docview {

Document::Document()
{
    // The path is read when the command runs, so a later SetPathName takes effect, and the virtual
    // call reaches a derived document's save.
    AddCommandHandler(kCmdFileSave, [this] { OnSaveDocument(m_pathName); });
}

Document::~Document()
{
    for (View* view : m_views)
        view->m_document = nullptr;
}

void Document::SetPathName(const std::string& path, bool addToRecentFileList)
{
    m_pathName = path;
    // "docs/a.txt" gives the title "a.txt"; a path without a slash is used whole.
    const auto slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
    if (addToRecentFileList && m_template)
        m_template->Frames().AddToRecentFileList(path);
}

void Document::SetTitle(std::string title)
{
    m_title = std::move(title);
    std::vector<Frame*> told;
    for (View* view : m_views) {
        Frame* frame = view->GetFrame();
        if (frame && std::find(told.begin(), told.end(), frame) == told.end()) {
            told.push_back(frame);
            frame->OnUpdateFrameTitle();
        }
    }
}

void Document::AddView(View& view, Frame* frame)
{
    if (view.m_document && view.m_document != this)
        view.m_document->RemoveView(view);
    if (std::find(m_views.begin(), m_views.end(), &view) == m_views.end())
        m_views.push_back(&view);
    view.m_document = this;
    if (view.m_frame != frame) {
        if (view.m_frame)
            view.m_frame->Forget(view);
        if (frame) {
            frame->m_views.push_back(&view);
            view.m_frame = frame;
        }
    }
}

void Document::RemoveView(View& view)
{
    if (view.m_document != this)
        return;
    std::erase(m_views, &view);
    view.m_document = nullptr;
    if (view.m_frame)
        view.m_frame->Forget(view);
    // Close may destroy this document, so it comes last, after the view is unlinked from both
    // sides.
    if (m_views.empty() && m_closesWithLastView && !m_closing)
        Close();
}

void Document::UpdateAllViews(View* sender, UpdateHint hint, HintValue value)
{
    // The copy keeps the loop valid when OnUpdate adds or removes views; a removed view's pointer
    // is only compared, not followed.
    const std::vector<View*> views = m_views;
    for (View* view : views) {
        if (view == sender || std::find(m_views.begin(), m_views.end(), view) == m_views.end())
            continue;
        view->OnUpdate(sender, hint, value);
    }
}

bool Document::OnNewDocument()
{
    DeleteContents();
    m_modified = false;
    return true;
}

bool Document::OnOpenDocument(const std::string&)
{
    DeleteContents();
    m_modified = false;
    return true;
}

bool Document::OnSaveDocument(const std::string&)
{
    m_modified = false;
    return true;
}

void Document::OnCloseDocument()
{
    std::vector<Frame*> frames;
    for (View* view : m_views)
        if (Frame* frame = view->GetFrame(); frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    // A frame destroyed at once takes its views with it, and they leave m_views as they go.
    for (Frame* frame : frames)
        frame->DestroyFrame();
    DeleteContents();
}

void Document::DeleteContents()
{
}

void Document::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    OnCloseDocument();
    // Frees this object, so nothing may follow. Without a template the document stays, with
    // m_closing still set.
    if (m_template)
        m_template->DestroyDocument(*this);
}

}  // namespace tovik::docview
