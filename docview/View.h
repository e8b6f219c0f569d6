#pragma once
// Views and the frames that hold them, as the document layer sees them. The windows themselves
// belong to the UI layer, which derives its widgets from these; the tests derive plain classes.
//
// A view shows one document and lives in one frame; Document::AddView attaches it to both. The
// three know each other only by pointers that each side clears when it goes, whichever goes
// first, so a toolkit may destroy frames, views and documents in its own order.

#include "docview/Commands.h"
#include "docview/UpdateHints.h"

#include <vector>

namespace tovik::docview {

class Document;
class Frame;

class View : public CommandTarget {
public:
    // Leaves its document and its frame. The document may close when its last view goes.
    ~View() override;

    Document* GetDocument() const { return m_document; }
    Frame* GetFrame() const { return m_frame; }

    // The document changed; the hint says how (UpdateHints.h). sender is the view that caused the
    // change, or null when the document did.
    virtual void OnUpdate(View* sender, UpdateHint hint, HintValue value) = 0;
    // The first update, once the view's frame is complete: OnUpdate(null, kHintFirstFill, 0).
    virtual void OnInitialUpdate();

protected:
    View() = default;

private:
    friend class Document;
    friend class Frame;

    Document* m_document = nullptr;
    Frame* m_frame = nullptr;
};

class Frame : public CommandTarget {
public:
    // Lets go of its views; they stay with their document until they are destroyed themselves.
    ~Frame() override;

    // The view that commands reach first: the frame's first view once it is shown, then whichever
    // the UI makes active. A view that is not in this frame is not taken.
    View* GetActiveView() const { return m_activeView; }
    void SetActiveView(View* view);
    // The active view's document, or null.
    Document* GetActiveDocument() const;
    const std::vector<View*>& GetViews() const { return m_views; }

    // Shows the frame, once its views have had their first update.
    virtual void ActivateFrame(bool visible);
    // The title of the document shown here changed.
    virtual void OnUpdateFrameTitle();
    // Destroys the frame window and its views, at once or when the toolkit gets to it; closing
    // the document calls it for every frame that shows one of its views.
    virtual void DestroyFrame() = 0;

protected:
    Frame() = default;

private:
    friend class Document;
    friend class View;

    void Forget(View& view);

    std::vector<View*> m_views;
    View* m_activeView = nullptr;
};

}  // namespace tovik::docview
