#include "docview/Commands.h"

#include "tests/docview/DocViewTestSupport.h"

#include <gtest/gtest.h>

namespace tovik::docview {
namespace {

using test::Handling;
using test::PlainTarget;
using test::RecordingView;
using test::TestDocument;

// One context of the trace window: a view of a document in a child frame, the main frame, the
// application.
class CommandRoutingTest : public testing::Test {
protected:
    CommandRoutingTest()
    {
        m_document.AddView(m_view, &m_frame);
        m_document.AddView(m_otherView, &m_frame);
        m_frame.SetActiveView(&m_view);
    }

    CommandRoute Route() { return CommandRoute::ForActiveFrame(&m_frame, &m_mainFrame, &m_application); }

    // The target named who takes the command by noting its name.
    void Take(const std::string& who, CommandId id)
    {
        auto note = [this, who] { m_ran.push_back(who); };
        if (who == "view")
            m_view.On(id, note);
        else if (who == "document")
            m_document.On(id, note);
        else if (who == "frame")
            m_frame.On(id, note);
        else if (who == "main")
            m_mainFrame.On(id, note);
        else
            m_application.On(id, note);
    }

    std::vector<test::UpdateSeen> m_updates;
    TestDocument m_document;
    RecordingView m_view{"list", &m_updates};
    RecordingView m_otherView{"tree", &m_updates};
    test::StandaloneFrame m_frame;
    PlainTarget m_mainFrame;
    PlainTarget m_application;
    std::vector<std::string> m_ran;
};

TEST_F(CommandRoutingTest, TheActiveFramesRouteGoesViewDocumentFrameMainFrameApplication)
{
    const std::vector<CommandTarget*> whole{&m_view, &m_document, &m_frame, &m_mainFrame, &m_application};
    EXPECT_EQ(Route().Targets(), whole);

    m_frame.SetActiveView(nullptr);
    const std::vector<CommandTarget*> noView{&m_frame, &m_mainFrame, &m_application};
    EXPECT_EQ(Route().Targets(), noView);

    const std::vector<CommandTarget*> noChild{&m_mainFrame, &m_application};
    EXPECT_EQ(CommandRoute::ForActiveFrame(nullptr, &m_mainFrame, &m_application).Targets(), noChild);
}

TEST_F(CommandRoutingTest, TheFirstTargetThatTakesTheCommandRunsIt)
{
    const struct {
        std::vector<std::string> takers;
        const char* runs;  // null: nobody
    } cases[] = {
        {{"view", "document", "frame", "main", "app"}, "view"},
        {{"document", "frame", "main", "app"}, "document"},
        {{"frame", "app"}, "frame"},
        {{"main", "app"}, "main"},
        {{"app"}, "app"},
        {{}, nullptr},
    };
    CommandId id = kCmdDChannelTrace;
    for (const auto& c : cases) {
        ++id;  // a fresh id per case, so earlier registrations do not count
        for (const std::string& taker : c.takers)
            Take(taker, id);
        m_ran.clear();
        EXPECT_EQ(Route().Dispatch(id), c.runs != nullptr) << c.takers.size() << " takers";
        if (c.runs)
            EXPECT_EQ(m_ran, std::vector<std::string>{c.runs});
        else
            EXPECT_TRUE(m_ran.empty());
    }
}

TEST_F(CommandRoutingTest, UpdateStatesFollowTheFirstUpdateHandlerElseWhetherAnyoneTakesTheCommand)
{
    // The adapter document checks its trace kinds; it takes the commands too.
    m_document.On(kCmdDChannelTrace, [] {});
    m_document.OnUpdateOf(kCmdDChannelTrace, [](CommandUpdate& state) { state.SetCheck(true); });
    // The log document disables Open Adapter, which the application takes.
    m_application.On(kCmdFileOpen, [] {});
    m_document.OnUpdateOf(kCmdFileOpen, [](CommandUpdate& state) { state.Enable(false); });
    // Only the application answers About.
    m_application.On(kCmdAppAbout, [] {});
    // A check mark for a command nobody takes.
    m_mainFrame.OnUpdateOf(kIndicatorCaps, [](CommandUpdate& state) { state.SetCheck(true); });
    // The view's update handler comes before the document's.
    m_view.OnUpdateOf(kCmdCardStatus, [](CommandUpdate& state) { state.SetText("from the view"); });
    m_document.OnUpdateOf(kCmdCardStatus, [](CommandUpdate& state) { state.SetText("from the document"); });
    m_document.On(kCmdCardStatus, [] {});

    const struct {
        CommandId id;
        bool enabled;
        bool checked;
        std::optional<std::string> text;
    } cases[] = {
        {kCmdDChannelTrace, true, true, std::nullopt},
        {kCmdFileOpen, false, false, std::nullopt},
        {kCmdAppAbout, true, false, std::nullopt},
        {kIndicatorCaps, false, true, std::nullopt},
        {kCmdCardStatus, true, false, "from the view"},
        {kCmdAdapterMenuOpen, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const CommandUpdate state = Route().Update(c.id);
        EXPECT_EQ(state.Id(), c.id);
        EXPECT_EQ(state.IsEnabled(), c.enabled) << c.id;
        EXPECT_EQ(state.IsChecked(), c.checked) << c.id;
        EXPECT_EQ(state.Text(), c.text) << c.id;
    }
}

TEST_F(CommandRoutingTest, ExecuteRunsOnlyEnabledCommands)
{
    int opened = 0;
    m_application.On(kCmdFileOpen, [&] { ++opened; });
    bool adapterDocumentExists = true;
    m_document.OnUpdateOf(kCmdFileOpen, [&](CommandUpdate& state) { state.Enable(!adapterDocumentExists); });

    EXPECT_FALSE(Route().Execute(kCmdFileOpen));
    EXPECT_EQ(opened, 0);
    adapterDocumentExists = false;
    EXPECT_TRUE(Route().Execute(kCmdFileOpen));
    EXPECT_EQ(opened, 1);
    // Dispatch is the handler lookup alone.
    adapterDocumentExists = true;
    EXPECT_TRUE(Route().Dispatch(kCmdFileOpen));
    EXPECT_EQ(opened, 2);
}

TEST_F(CommandRoutingTest, ADerivedRegistrationReplacesTheBaseOne)
{
    // Document takes Save (it saves under its path name); a derived document can override that.
    m_document.SetPathName("/logs/trace.log", false);
    EXPECT_TRUE(Route().Dispatch(kCmdFileSave));
    EXPECT_EQ(m_document.calls, std::vector<std::string>{"save /logs/trace.log"});

    m_document.On(kCmdFileSave, [this] { m_ran.push_back("own save"); });
    EXPECT_TRUE(Route().Dispatch(kCmdFileSave));
    EXPECT_EQ(m_ran, std::vector<std::string>{"own save"});
    EXPECT_EQ(m_document.calls.size(), 1u);
}

TEST(CommandRouteTest, AHandlerMayCloseItsOwnDocument)
{
    test::TestFactory factory;
    DocTemplate adapterWindows(129, "\nTovikM\nTovikM\n\n.log\nTovikMon.Document\nTovikM Document",
                               [] { return std::make_unique<TestDocument>(); }, factory);
    auto* document = static_cast<TestDocument*>(adapterWindows.OpenDocumentFile("Fenn Tarnwell PCI ISDN Adapter"));
    ASSERT_NE(document, nullptr);
    // As the adapter document's Save: it closes the document, which destroys it and its windows.
    document->On(kCmdFileSave, [document] { document->Close(); });
    Frame* frame = factory.frames.front().get();
    PlainTarget application;

    EXPECT_TRUE(CommandRoute::ForActiveFrame(frame, nullptr, &application).Dispatch(kCmdFileSave));
    EXPECT_TRUE(adapterWindows.GetDocuments().empty());
    EXPECT_TRUE(factory.frames.empty());
}

}  // namespace
}  // namespace tovik::docview
