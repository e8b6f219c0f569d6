/*
 * Checks how documents, views, frames and the template keep track of one another while they are
 * opened, updated and closed. The first tests join these objects by hand; the later ones go
 * through a fixture whose template makes recording documents and whose factory makes recording
 * frames. A test sets the fixture's flags, opens a path, and then compares the logs left by the
 * document, the views and the factory with the expected calls and their order.
 */
#include "docview/DocTemplate.h"
#include "docview/Document.h"

#include "tests/docview/DocViewTestSupport.h"

#include <gtest/gtest.h>

namespace tovik::docview {
namespace {

using test::RecordingView;
using test::TestDocument;
using test::TestFactory;
using test::UpdateSeen;

// Fields are split at the newlines: the leading one makes the first field empty, and the pair
// after the second "TovikM" makes the fourth empty.
constexpr const char* kAdapterDocString = "\nTovikM\nTovikM\n\n.log\nTovikMon.Document\nTovikM Document";

TEST(UpdateAllViewsTest, ReachesEveryViewButTheSenderInTheOrderTheyWereAdded)
{
    std::vector<UpdateSeen> log;
    TestDocument document;
    RecordingView list("list", &log), tree("tree", &log), hex("hex", &log);
    for (RecordingView* view : {&list, &tree, &hex})
        document.AddView(*view, nullptr);

    // The sender is left out here, which gives two entries; the call below has no sender and
    // reaches all three views, so the log holds five.
    document.UpdateAllViews(&list, kHintListSelection, 3);
    document.UpdateAllViews(nullptr, kHintRecordAppended, 41);
    const std::vector<UpdateSeen> expected{
        {"tree", &list, kHintListSelection, 3},  {"hex", &list, kHintListSelection, 3},
        {"list", nullptr, kHintRecordAppended, 41}, {"tree", nullptr, kHintRecordAppended, 41},
        {"hex", nullptr, kHintRecordAppended, 41},
    };
    EXPECT_EQ(log, expected);
}

TEST(UpdateAllViewsTest, AViewRemovedDuringTheUpdateIsSkippedAndOneAddedWaits)
{
    std::vector<UpdateSeen> log;
    TestDocument document;
    RecordingView first("first", &log), late("late", &log);
    auto doomed = std::make_unique<RecordingView>("doomed", &log);
    document.AddView(first, nullptr);
    document.AddView(*doomed, nullptr);
    // The hook runs in the middle of the update, while the document is going through its views: it
    // destroys the next one and adds another behind it.
    first.onUpdate = [&] {
        doomed.reset();
        document.AddView(late, nullptr);
    };

    document.UpdateAllViews(nullptr, kHintTreeSelection, 0);
    EXPECT_EQ(log, (std::vector<UpdateSeen>{{"first", nullptr, kHintTreeSelection, 0}}));
    // The hook has to go before the second update, or it would add the same view to the document
    // again.
    first.onUpdate = nullptr;
    log.clear();
    document.UpdateAllViews(nullptr, kHintTraceRestarted, 0);
    EXPECT_EQ(log, (std::vector<UpdateSeen>{{"first", nullptr, kHintTraceRestarted, 0},
                                            {"late", nullptr, kHintTraceRestarted, 0}}));
}

TEST(DocumentTest, ViewsDocumentsAndFramesMayGoInAnyOrder)
{
    std::vector<UpdateSeen> log;
    auto document = std::make_unique<TestDocument>();
    auto frame = std::make_unique<test::StandaloneFrame>();
    auto view = std::make_unique<RecordingView>("list", &log);
    document->AddView(*view, frame.get());
    frame->SetActiveView(view.get());
    EXPECT_EQ(frame->GetActiveDocument(), document.get());

    // The document goes first, then the frame, then the view; after each step the survivors must
    // hold null where they pointed to the object that has gone.
    document.reset();
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_EQ(frame->GetActiveDocument(), nullptr);
    frame.reset();
    EXPECT_EQ(view->GetFrame(), nullptr);
    view.reset();  // nothing left to tell; ASan would see a stale pointer
}

TEST(DocumentTest, ATitleChangeTellsEachFrameOnce)
{
    TestFactory factory;
    TestDocument document;
    // Six views in two frames show the document, so a notification sent per view would count three
    // on each frame instead of one.
    factory.CreateFrame(document);  // three views in one frame
    factory.CreateFrame(document);

    // The second argument keeps the path out of the recent files, which the last check confirms;
    // the title is the part after the final slash.
    document.SetPathName("/captures/trc0003.log", false);
    EXPECT_EQ(document.GetTitle(), "trc0003.log");
    for (const auto& frame : factory.frames)
        EXPECT_EQ(frame->titleUpdates, 1);
    EXPECT_TRUE(factory.recentFiles.empty());
}

class DocTemplateTest : public testing::Test {
protected:
    TestFactory m_factory;
    // The function runs when a document is opened, not when the template is built, so a test can
    // change m_noDocument and m_opens between openings. It also explains why it may name members
    // that are initialised after the template.
    DocTemplate m_template{129, kAdapterDocString,
                           [this]() -> std::unique_ptr<Document> {
                               if (m_noDocument)
                                   return nullptr;
                               auto document = std::make_unique<TestDocument>();
                               document->succeed = m_opens;
                               document->closeLog = &m_closed;
                               return document;
                           },
                           m_factory};
    bool m_opens = true;
    bool m_noDocument = false;
    std::vector<std::string> m_closed;  // each closing, with what the document was asked first
};

TEST_F(DocTemplateTest, AnOpenedDocumentGetsItsWindowPathAndFirstUpdateAfterOpening)
{
    auto* document = static_cast<TestDocument*>(m_template.OpenDocumentFile("Fenn Tarnwell PCI ISDN Adapter"));
    ASSERT_NE(document, nullptr);
    // A single entry also shows that a document opened from a path is not first asked to be a new
    // one.
    EXPECT_EQ(document->calls, std::vector<std::string>{"open Fenn Tarnwell PCI ISDN Adapter"});
    EXPECT_EQ(document->GetPathName(), "Fenn Tarnwell PCI ISDN Adapter");
    EXPECT_EQ(document->GetTitle(), "Fenn Tarnwell PCI ISDN Adapter");
    EXPECT_EQ(document->GetDocTemplate(), &m_template);
    EXPECT_EQ(m_factory.recentFiles, std::vector<std::string>{"Fenn Tarnwell PCI ISDN Adapter"});

    ASSERT_EQ(m_factory.frames.size(), 1u);
    const test::TestFrame& frame = *m_factory.frames.front();
    EXPECT_EQ(frame.shownVisible, true);
    EXPECT_EQ(frame.GetActiveView(), frame.views.front().get());
    EXPECT_EQ(document->GetFirstView(), frame.views.front().get());
    const std::vector<UpdateSeen> firstFills{{"view0", nullptr, kHintFirstFill, 0},
                                             {"view1", nullptr, kHintFirstFill, 0},
                                             {"view2", nullptr, kHintFirstFill, 0}};
    EXPECT_EQ(m_factory.updates, firstFills);
    EXPECT_TRUE(m_factory.messages.empty());
}

TEST_F(DocTemplateTest, NewDocumentsAreNumberedByTheDocumentName)
{
    // An empty path asks for a new document. The number is added to the DocName field, so "TovikM"
    // becomes "TovikM1" and then "TovikM2".
    Document* first = m_template.OpenDocumentFile("");
    Document* second = m_template.OpenDocumentFile("", false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<TestDocument*>(first)->calls, std::vector<std::string>{"new"});
    EXPECT_EQ(first->GetTitle(), "TovikM1");
    EXPECT_EQ(second->GetTitle(), "TovikM2");
    EXPECT_EQ(first->GetPathName(), "");
    EXPECT_EQ(m_factory.frames.back()->shownVisible, false);
    EXPECT_TRUE(m_factory.recentFiles.empty());
    EXPECT_EQ(m_template.GetDocuments().size(), 2u);
}

TEST_F(DocTemplateTest, FailuresLeaveNoDocumentAndNoWindow)
{
    // The first two failures bring a message from the template, and no closing runs. In the third
    // the window already exists and the document itself refuses, so its closing runs and the
    // template adds no message.
    const struct {
        const char* what;
        bool noDocument;
        bool failFrames;
        bool opens;
        std::vector<std::string> messages;
        std::vector<std::string> closed;  // documents whose closing ran
    } cases[] = {
        {"document cannot be made", true, false, true, {"Failed to create empty document."}, {}},
        {"frame cannot be made", false, true, true, {"Failed to create empty document."}, {}},
        {"document fails to open", false, false, false, {}, {"close after open /logs/trace.log"}},
    };
    for (const auto& c : cases) {
        m_noDocument = c.noDocument;
        m_factory.failFrames = c.failFrames;
        m_opens = c.opens;
        // The cases share one fixture, so the logs are emptied for each; the documents and frames
        // need no reset, as each case must leave none.
        m_factory.messages.clear();
        m_closed.clear();
        EXPECT_EQ(m_template.OpenDocumentFile("/logs/trace.log"), nullptr) << c.what;
        EXPECT_TRUE(m_template.GetDocuments().empty()) << c.what;
        EXPECT_TRUE(m_factory.frames.empty()) << c.what;
        EXPECT_TRUE(m_factory.recentFiles.empty()) << c.what;
        EXPECT_EQ(m_factory.messages, c.messages) << c.what;
        EXPECT_EQ(m_closed, c.closed) << c.what;
    }
}

TEST_F(DocTemplateTest, ClosingTheLastWindowClosesTheDocument)
{
    Document* document = m_template.OpenDocumentFile("/logs/trace.log");
    ASSERT_NE(document, nullptr);
    // Opening made the first window. A further one takes two steps, making the frame and then
    // giving it its first update.
    test::TestFrame& statistics = *static_cast<test::TestFrame*>(m_template.CreateNewFrame(*document));
    m_template.InitialUpdateFrame(statistics, *document);
    ASSERT_EQ(m_factory.frames.size(), 2u);

    // Closing one of two windows must leave the document open; its closing may run just once, when
    // the second window goes.
    m_factory.Destroy(m_factory.frames.front().get());
    EXPECT_EQ(m_template.GetDocuments().size(), 1u);
    EXPECT_TRUE(m_closed.empty());
    m_factory.Destroy(&statistics);
    EXPECT_TRUE(m_template.GetDocuments().empty());
    EXPECT_EQ(m_closed, std::vector<std::string>{"close after open /logs/trace.log"});
}

TEST_F(DocTemplateTest, ClosingTheDocumentDestroysEveryWindowShowingIt)
{
    Document* kept = m_template.OpenDocumentFile("/logs/kept.log");
    Document* closed = m_template.OpenDocumentFile("/logs/closed.log");
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(m_template.CreateNewFrame(*closed), nullptr);
    ASSERT_EQ(m_factory.frames.size(), 3u);

    // The document takes both its windows along and leaves the template's list, so the pointer is
    // not used after this call.
    closed->Close();
    EXPECT_EQ(m_template.GetDocuments(), std::vector<Document*>{kept});
    ASSERT_EQ(m_factory.frames.size(), 1u);
    EXPECT_EQ(m_factory.frames.front()->GetActiveDocument(), kept);
    EXPECT_EQ(m_closed, std::vector<std::string>{"close after open /logs/closed.log"});

    m_template.CloseAllDocuments();
    EXPECT_TRUE(m_template.GetDocuments().empty());
    EXPECT_TRUE(m_factory.frames.empty());
}

TEST_F(DocTemplateTest, TheDocumentStringGivesItsSevenFields)
{
    const struct {
        DocString field;
        const char* text;
    } cases[] = {
        {DocString::WindowTitle, ""},          {DocString::DocName, "TovikM"},
        {DocString::FileNewName, "TovikM"},    {DocString::FilterName, ""},
        {DocString::FilterExt, ".log"},        {DocString::RegFileTypeId, "TovikMon.Document"},
        {DocString::RegFileTypeName, "TovikM Document"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_template.GetDocString(c.field), c.text) << static_cast<int>(c.field);
    EXPECT_EQ(m_template.GetResourceId(), 129u);
    // This string ends after its second field, "Log". The third is asked for and must come back
    // empty rather than fail.
    DocTemplate shortString(134, "\nLog", [] { return nullptr; }, m_factory);
    EXPECT_EQ(shortString.GetDocString(DocString::FileNewName), "");
}

}  // namespace
}  // namespace tovik::docview
