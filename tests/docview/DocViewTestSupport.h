/*
 * Stands in for the user interface in document tests: it supplies documents, views and frames that
 * record the calls they receive, and a factory that owns the frames. The factory builds a frame,
 * fills it with recording views and registers each view with the document; the views then write
 * their updates to the factory's shared log. A frame asked to go hands itself back to the factory,
 * which deletes it along with its views.
 */
#pragma once
// Plain documents, views and frames for the document layer's tests, and a frame factory that
// makes windows the way the UI layer would: a frame with its views, destroyed as one.

#include "docview/DocTemplate.h"
#include "docview/Document.h"
#include "docview/View.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::docview::test {

// Makes the protected handler registration reachable from a test.
template <typename Base>
class Handling : public Base {
public:
    using Base::Base;
    void On(CommandId id, std::function<void()> handler) { this->AddCommandHandler(id, std::move(handler)); }
    void OnUpdateOf(CommandId id, std::function<void(CommandUpdate&)> handler)
    {
        this->AddUpdateHandler(id, std::move(handler));
    }
};

class PlainTarget : public Handling<CommandTarget> {};

struct UpdateSeen {
    std::string view;
    View* sender;
    UpdateHint hint;
    HintValue value;
    friend bool operator==(const UpdateSeen&, const UpdateSeen&) = default;
};

class RecordingView : public Handling<View> {
public:
    RecordingView(std::string name, std::vector<UpdateSeen>* log) : m_name(std::move(name)), m_log(log) {}

    void OnUpdate(View* sender, UpdateHint hint, HintValue value) override
    {
        // The entry is written before the hook runs, so the log keeps this call even when the hook
        // removes or adds views.
        m_log->push_back({m_name, sender, hint, value});
        if (onUpdate)
            onUpdate();
    }

    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::vector<UpdateSeen>* m_log;
};

// Notes what the notifications were asked, and answers as told.
class TestDocument : public Handling<Document> {
public:
    bool OnNewDocument() override
    {
        calls.push_back("new");
        // The base class runs first, so its work is done even when succeed turns the answer to
        // false.
        return Document::OnNewDocument() && succeed;
    }
    bool OnOpenDocument(const std::string& path) override
    {
        calls.push_back("open " + path);
        return Document::OnOpenDocument(path) && succeed;
    }
    bool OnSaveDocument(const std::string& path) override
    {
        calls.push_back("save " + path);
        return Document::OnSaveDocument(path);
    }
    void OnCloseDocument() override
    {
        // The first recorded call is the one quoted: "open a" followed by "save b" gives "close
        // after open a".
        if (closeLog)
            closeLog->push_back(calls.empty() ? "close" : "close after " + calls.front());
        calls.push_back("close");
        Document::OnCloseDocument();
    }

    bool succeed = true;
    std::vector<std::string> calls;
    std::vector<std::string>* closeLog = nullptr;  // outlives the document
};

// A frame outside any factory.
class StandaloneFrame : public Handling<Frame> {
public:
    void DestroyFrame() override { ++destroyRequests; }
    int destroyRequests = 0;
};

class TestFactory;

class TestFrame : public Handling<Frame> {
public:
    explicit TestFrame(TestFactory& factory) : m_factory(factory) {}
    void ActivateFrame(bool visible) override { shownVisible = visible; }
    void OnUpdateFrameTitle() override { ++titleUpdates; }
    void DestroyFrame() override;

    std::vector<std::unique_ptr<RecordingView>> views;  // destroyed before the frame itself
    std::optional<bool> shownVisible;
    int titleUpdates = 0;

private:
    TestFactory& m_factory;
};

class TestFactory : public FrameFactory {
public:
    Frame* CreateFrame(Document& document) override
    {
        if (failFrames)
            return nullptr;
        auto frame = std::make_unique<TestFrame>(*this);
        for (int i = 0; i < viewsPerFrame; ++i) {
            // The number runs on across frames: with three views each, the first frame holds view0
            // to view2 and the second view3 to view5.
            auto view = std::make_unique<RecordingView>("view" + std::to_string(made++), &updates);
            document.AddView(*view, frame.get());
            frame->views.push_back(std::move(view));
        }
        // Each frame is held by its own pointer, so the address returned stays good when the
        // vector grows.
        frames.push_back(std::move(frame));
        return frames.back().get();
    }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void AddToRecentFileList(const std::string& path) override { recentFiles.push_back(path); }

    // As the user closing the window.
    void Destroy(Frame* frame)
    {
        auto it = std::find_if(frames.begin(), frames.end(), [frame](const auto& owned) { return owned.get() == frame; });
        if (it == frames.end())
            return;
        // The frame leaves the list before it is deleted at the end of this function, so whatever
        // its destruction sets off finds a list without it.
        std::unique_ptr<TestFrame> owned = std::move(*it);
        frames.erase(it);
    }

    bool failFrames = false;
    int viewsPerFrame = 3;
    int made = 0;
    std::vector<std::unique_ptr<TestFrame>> frames;
    std::vector<UpdateSeen> updates;
    std::vector<std::string> messages;
    std::vector<std::string> recentFiles;
};

// Defined here because it needs the complete TestFactory. The frame has been deleted when Destroy
// returns, so nothing may use it afterwards.
inline void TestFrame::DestroyFrame()
{
    m_factory.Destroy(this);
}

}  // namespace tovik::docview::test
