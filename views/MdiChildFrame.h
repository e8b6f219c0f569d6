#pragma once
// A document window inside the main frame's MDI area: a QMdiSubWindow that is a docview Frame.
// It holds the widgets of its views, keeps the frame's active view on the view that has the
// keyboard focus, shows the document's title, and closes the way the document layer expects:
//
//  - the close box (or close()) of the document's last window closes the document from the
//    close event, so the closing sequence with its questions runs there and never inside a widget
//    destructor; the document's closing then destroys this frame through DestroyFrame;
//  - any other window just goes, and its views leave the document as they are destroyed;
//  - DestroyFrame hides the frame at once and deletes it (and its views) when control is back in
//    the event loop, so the caller's stack never holds a deleted frame.
//
// A frame that is no document window of its own (the calls or problems window of a document's
// trace) says so with IsDocumentWindow: it takes no number in the titles, and closing it never
// closes the document, which closes it with its last document window.
//
// Windows open maximised. A derived frame builds its views, attaches each with
// Document::AddView(view, frame) and puts its widget tree in with SetContent.

#include "docview/View.h"

#include <QMdiSubWindow>

#include <cstdint>
#include <vector>

namespace tovik::docview {
class Document;
}

namespace tovik::views {

class MdiChildFrame : public QMdiSubWindow, public docview::Frame {
    Q_OBJECT

public:
    explicit MdiChildFrame(QWidget* parent = nullptr);
    ~MdiChildFrame() override;

    // The resource id of the frame's template (menu and icon): 129 adapter, 134 log windows.
    std::uint32_t ResourceId() const { return m_resourceId; }
    void SetResourceId(std::uint32_t id) { m_resourceId = id; }

    // The widget that holds the frame's views; the frame owns it.
    void SetContent(QWidget* content);

    // The document of the frame's views (all show the same one), or null.
    docview::Document* GetDocument() const;
    // True once DestroyFrame has run: the frame is hidden and about to go.
    bool IsGoing() const { return m_going; }
    // False for a window that only goes along with its document's windows.
    virtual bool IsDocumentWindow() const { return true; }

    // docview::Frame
    // Shows the frame maximised, makes it the area's current window and focuses the active view.
    void ActivateFrame(bool visible) override;
    // The document's title, with ":n" when the document shows in several windows.
    void OnUpdateFrameTitle() override;
    void DestroyFrame() override;

    // The widget of a view of this frame (views are widgets of the UI layer), or null.
    static QWidget* WidgetOf(docview::View* view);

signals:
    // The frame's active view changed (the focus went into another of its views).
    void activeViewChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The frame has just been hidden on its way out; its views still exist.
    virtual void OnFrameGoing() {}
    // The active view changed: both are repainted (a list shows its selection differently).
    virtual void OnActiveViewChanged(docview::View* previous, docview::View* current);

private:
    void TrackFocus(QWidget* now);
    bool IsLastFrameOf(const docview::Document& document) const;

    std::uint32_t m_resourceId = 0;
    bool m_going = false;
};

// Every frame that shows the document, document window or not, in the order of its views; frames
// on their way out are left out.
std::vector<MdiChildFrame*> FramesShowing(const docview::Document& document);

// Titles of every window of the document again (a window came or goes).
void UpdateFrameTitlesOf(const docview::Document& document);

}  // namespace tovik::views
