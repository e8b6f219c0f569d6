/*
 * Unlinks views and frames from each other and from the document when either is destroyed, so that
 * no side keeps a pointer to one that is gone.
 */
#include "docview/View.h"

#include "docview/Document.h"

#include <algorithm>

namespace tovik::docview {

View::~View()
{
    if (m_document)
        m_document->RemoveView(*this);  // also leaves the frame
    else if (m_frame)
        m_frame->Forget(*this);
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, kHintFirstFill, 0);
}

Frame::~Frame()
{
    for (View* view : m_views)
        view->m_frame = nullptr;
}

void Frame::SetActiveView(View* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        m_activeView = view;
}

Document* Frame::GetActiveDocument() const
{
    return m_activeView ? m_activeView->GetDocument() : nullptr;
}

void Frame::ActivateFrame(bool)
{
}

void Frame::OnUpdateFrameTitle()
{
}

void Frame::Forget(View& view)
{
    std::erase(m_views, &view);
    // No other view takes over; the frame has no active view until SetActiveView is called.
    if (m_activeView == &view)
        m_activeView = nullptr;
    view.m_frame = nullptr;
}

}  // namespace tovik::docview
