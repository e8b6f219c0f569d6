/*
 * Ties an MDI subwindow to the document its views show. Focus changes choose the active view, and
 * a close either closes the document or removes just this frame through DestroyFrame(). The flag
 * m_going marks a frame on its way out: FramesShowing() then skips it, which takes it out of the
 * title numbers and the last-window test as well, and its focus changes are ignored. Titles are
 * worked out again whenever a frame is activated or destroyed.
 */
#include "views/MdiChildFrame.h"

#include "docview/Document.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>

#include <algorithm>
#include <vector>

namespace tovik::views {
namespace {

// The document windows that show the document, in the order of its views.
std::vector<MdiChildFrame*> FramesOf(const docview::Document& document)
{
    std::vector<MdiChildFrame*> frames = FramesShowing(document);
    std::erase_if(frames, [](const MdiChildFrame* frame) { return !frame->IsDocumentWindow(); });
    return frames;
}

void Repaint(QWidget* widget)
{
    if (!widget)
        return;
    // A scroll area paints its contents on the viewport, which updating the area alone would not
    // redraw.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->update();
    widget->update();
}

}  // namespace

MdiChildFrame::MdiChildFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { TrackFocus(now); });
}

MdiChildFrame::~MdiChildFrame()
{
    // QMdiSubWindow's destructor moves the focus away: by then this frame is no MdiChildFrame.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void MdiChildFrame::SetContent(QWidget* content)
{
    setWidget(content);
}

docview::Document* MdiChildFrame::GetDocument() const
{
    for (docview::View* view : GetViews())
        if (view->GetDocument())
            return view->GetDocument();
    return nullptr;
}

QWidget* MdiChildFrame::WidgetOf(docview::View* view)
{
    return dynamic_cast<QWidget*>(view);
}

void MdiChildFrame::ActivateFrame(bool visible)
{
    if (!visible)
        return;
    showMaximized();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    if (QWidget* active = WidgetOf(GetActiveView()))
        active->setFocus(Qt::OtherFocusReason);
    if (docview::Document* document = GetDocument())
        UpdateFrameTitlesOf(*document);
}

void MdiChildFrame::OnUpdateFrameTitle()
{
    docview::Document* document = GetDocument();
    if (!document)
        return;
    QString title = QString::fromLatin1(document->GetTitle());
    const std::vector<MdiChildFrame*> frames = FramesOf(*document);
    if (frames.size() > 1) {
        // The second of two windows has position 1 and gets ":2". A frame missing from the list,
        // such as one that is no document window, keeps the plain title.
        const auto position = std::find(frames.begin(), frames.end(), this);
        if (position != frames.end())
            title += QStringLiteral(":%1").arg(position - frames.begin() + 1);
    }
    setWindowTitle(title);
}

void MdiChildFrame::DestroyFrame()
{
    // A second call must not run OnFrameGoing() again.
    if (m_going)
        return;
    // Set before the titles are updated, so that this frame is no longer counted: of two windows,
    // the one that stays loses its ":n".
    m_going = true;
    hide();
    OnFrameGoing();
    if (docview::Document* document = GetDocument())
        UpdateFrameTitlesOf(*document);
    deleteLater();
}

bool MdiChildFrame::IsLastFrameOf(const docview::Document& document) const
{
    // A frame that is no document window is not in this list, so the test fails for it and closing
    // it never closes the document.
    const std::vector<MdiChildFrame*> frames = FramesOf(document);
    return frames.size() == 1 && frames.front() == this;
}

void MdiChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_going) {
        docview::Document* document = GetDocument();
        // A close event that arrives while the document is already closing must not call Close()
        // again, so it only destroys the frame.
        if (document && IsLastFrameOf(*document) && !document->IsClosing())
            document->Close();  // destroys this frame on its way; the frame stays valid until the loop
        else
            DestroyFrame();
    }
    QMdiSubWindow::closeEvent(event);
}

void MdiChildFrame::TrackFocus(QWidget* now)
{
    // Focus is null when the application loses it; the active view then stays as it was.
    if (!now || m_going || !isAncestorOf(now))
        return;
    // The focus often lands on a child, such as a view's viewport, so the search climbs to the
    // nearest view that belongs to this frame.
    for (QWidget* widget = now; widget && widget != this; widget = widget->parentWidget()) {
        auto* view = dynamic_cast<docview::View*>(widget);
        if (!view || view->GetFrame() != this)
            continue;
        docview::View* previous = GetActiveView();
        // Focus moving between widgets of the same view changes nothing and emits nothing.
        if (previous != view) {
            SetActiveView(view);
            OnActiveViewChanged(previous, view);
            emit activeViewChanged();
        }
        return;
    }
}

void MdiChildFrame::OnActiveViewChanged(docview::View* previous, docview::View* current)
{
    Repaint(WidgetOf(previous));
    Repaint(WidgetOf(current));
}

std::vector<MdiChildFrame*> FramesShowing(const docview::Document& document)
{
    std::vector<MdiChildFrame*> frames;
    for (docview::View* view : document.GetViews()) {
        auto* frame = dynamic_cast<MdiChildFrame*>(view->GetFrame());
        // A frame with three views turns up three times in the document's views but is listed
        // once; views whose frame is of another kind or null are skipped.
        if (frame && !frame->IsGoing() && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    return frames;
}

void UpdateFrameTitlesOf(const docview::Document& document)
{
    for (MdiChildFrame* frame : FramesOf(document))
        frame->OnUpdateFrameTitle();
}

}  // namespace tovik::views
