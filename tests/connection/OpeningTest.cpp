// Opening and closing an adapter document: registration, adapter selection, the capture file's
// name and the release of what a failed opening took.

#include "tests/connection/ConnectionTestSupport.h"

#include "connection/ConnectionTexts.h"
#include "platform/File.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"

#include "docview/DocTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovik::test {
namespace {

using namespace tovik::connection;

// Opens and closes adapter documents against a simulated driver and checks what is shown, what is
// sent and what stays on disk. Some tests go through a document template with recording windows,
// the others call the fixture's document directly. Faults, adapter names and selection answers are
// set before the opening, because the opening consumes them. Afterwards the operations seen by the
// driver's tap show whether the registration was released, and the temporary directory shows
// whether a capture file was left behind.
bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Windows as a template makes them: one frame with one trace view per document; destroyed once
// the test is done with them.
class OneViewFrames : public docview::FrameFactory {
public:
    struct TraceFrame : docview::Frame {
        void DestroyFrame() override { destroyed = true; }
        bool destroyed = false;
    };
    docview::Frame* CreateFrame(docview::Document& document) override
    {
        frames.push_back(std::make_unique<TraceFrame>());
        views.push_back(std::make_unique<QueueView>());
        // The view is attached twice: as a plain view of the document, and below as a trace view
        // with its own hand-off object, which only adapter documents accept.
        document.AddView(*views.back(), frames.back().get());
        if (auto* adapter = dynamic_cast<CTovikMonDoc*>(&document))
            adapter->AddTraceView(*views.back(), views.back()->HandOffs());
        return frames.back().get();
    }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }

    std::vector<std::unique_ptr<QueueView>> views;
    std::vector<std::unique_ptr<TraceFrame>> frames;
    std::vector<std::string> messages;
    std::vector<std::string> recent;
};

TEST(AdapterOpening, ThroughTheTemplateAFailedOpeningLeavesNoDocument)
{
    struct Case {
        const char* what;
        driver::DriverConfig config;
        std::vector<std::string> messages;
    };
    driver::DriverConfig missing = FastConfig();
    missing.faults.deviceMissing = true;
    const Case cases[] = {
        {"no device", missing, {std::string(kInvalidFileHandleText)}},
        {"three adapters, Cancel", ConfigWithAdapters({"A1", "A2", "A3"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdapterFixture fixture(c.config);
        OneViewFrames frames;
        // The template is declared after the fixture and the frames and so goes first; its factory
        // and its documents refer to both. The factory sets the capture directory before the
        // template opens the document, which keeps capture files inside the temporary directory.
        docview::DocTemplate adapters(129, "\nAdapter", [&] {
            auto document = std::make_unique<CTovikMonDoc>(fixture.Ui());
            document->SetCaptureDirectory(fixture.Dir().Path());
            return document;
        }, frames);
        // No selection answer is queued, so the case with three adapters ends in Cancel. That is
        // the user's own decision and expects no message, while the missing device expects one.
        EXPECT_EQ(adapters.OpenDocumentFile("adapter"), nullptr);
        EXPECT_TRUE(adapters.GetDocuments().empty());
        EXPECT_EQ(fixture.Ui().MessageTexts(), c.messages);
        EXPECT_TRUE(std::filesystem::is_empty(fixture.Dir().Path()));
    }
}

TEST(AdapterOpening, ThroughTheTemplateTheAdapterNameEntersTheRecentList)
{
    AdapterFixture fixture(FastConfig());
    OneViewFrames frames;
    docview::DocTemplate adapters(129, "\nAdapter", [&] {
        auto document = std::make_unique<CTovikMonDoc>(fixture.Ui());
        document->SetCaptureDirectory(fixture.Dir().Path());
        return document;
    }, frames);
    docview::Document* document = adapters.OpenDocumentFile("adapter");
    ASSERT_NE(document, nullptr);
    // The document was opened under the name "adapter", yet the list receives the name of the
    // adapter that was really opened.
    EXPECT_EQ(frames.recent.front(), "FennTav Adapter 1");
    EXPECT_TRUE(dynamic_cast<CTovikMonDoc*>(document)->IsConnectionOpen());
    document->Close();
    EXPECT_TRUE(adapters.GetDocuments().empty());
    EXPECT_EQ(fixture.Ui().adapterDocOpen, false);
}

TEST(AdapterOpening, OneAdapterIsTakenWithoutTheSelection)
{
    AdapterFixture fixture(FastConfig());
    EXPECT_EQ(fixture.Ui().adapterDocOpen, true) << "construction tells the main frame";
    ASSERT_TRUE(fixture.OpenDoc());
    CTovikMonDoc& doc = fixture.Doc();
    EXPECT_TRUE(fixture.Ui().selectionLists.empty());
    EXPECT_EQ(doc.GetAdapterIndex(), 0);
    EXPECT_TRUE(doc.IsConnectionOpen());
    EXPECT_EQ(doc.GetPathName(), "FennTav Adapter 1");
    EXPECT_EQ(doc.GetAdapterNumber(), "1");
    EXPECT_EQ(doc.GetSwitchType(), "NI1: National ISDN-1") << "the configuration is read after the opening";
    EXPECT_TRUE(fixture.Ui().messages.empty());

    fixture.CloseDoc();
    EXPECT_EQ(fixture.Ui().adapterDocOpen, false);
    ASSERT_EQ(fixture.Ui().inUseChanges.size(), 1u);
    // The pair is the adapter index and its in-use state. It is the only change over the
    // document's whole life: adapter 0 reported as no longer in use. The opening itself reports
    // none.
    EXPECT_EQ(fixture.Ui().inUseChanges[0], std::make_pair(0, false));
    EXPECT_TRUE(std::filesystem::is_empty(fixture.Dir().Path())) << "an empty capture is deleted";
}

TEST(AdapterOpening, SeveralAdaptersAskWhichOne)
{
    AdapterFixture fixture(ConfigWithAdapters({"FennTav Adapter 1", "Line 1 Card 2", "FennTav Adapter 3"}));
    fixture.Ui().selections.push_back(1);
    ASSERT_TRUE(fixture.OpenDoc());
    ASSERT_EQ(fixture.Ui().selectionLists.size(), 1u);
    EXPECT_EQ(fixture.Ui().selectionLists[0],
              (std::vector<std::string>{"FennTav Adapter 1", "Line 1 Card 2", "FennTav Adapter 3"}));
    EXPECT_EQ(fixture.Doc().GetAdapterIndex(), 1);
    EXPECT_EQ(fixture.Doc().GetAdapterNumber(), "12") << "the numerals in order";
    EXPECT_EQ(fixture.Doc().GetPathName(), "Line 1 Card 2");
}

TEST(AdapterOpening, CancelledSelectionFailsSilentlyAndReleasesTheRegistration)
{
    AdapterFixture fixture(ConfigWithAdapters({"A1", "A2", "A3"}));
    // Starts with a text so that the empty string expected below proves that OpenAdapter cleared
    // it. An empty reason together with false is how a cancelled selection differs from an error.
    std::string failure = "untouched";
    EXPECT_FALSE(fixture.Doc().OpenAdapter(failure));
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fixture.Ui().messages.empty());
    EXPECT_FALSE(fixture.Doc().IsConnectionOpen());
    EXPECT_TRUE(Contains(fixture.SentOperations(), protocol::kOpUnregister));
    // The selection comes before any adapter is opened, so on Cancel there is a registration to
    // give back but no open adapter to close.
    EXPECT_FALSE(Contains(fixture.SentOperations(), protocol::kOpOpen));
}

TEST(AdapterOpening, FailuresAndTheirTexts)
{
    struct Case {
        const char* what;
        driver::FaultConfig faults;
        std::string failure;
        std::vector<std::string> messages;
        bool unregisters;
    };
    driver::FaultConfig missing;
    missing.deviceMissing = true;
    // The driver answers a refused open with its code, and the GSM open that follows too.
    driver::FaultConfig refused;
    refused.openResponse = 9;
    // Two channels are checked apart: the failure text handed back to the caller and the messages
    // shown at once. Only the missing device uses both. It also fails before there is a
    // registration, hence no unregister is demanded, whereas the other two cases must release
    // theirs.
    const Case cases[] = {
        {"no device", missing, std::string(kUnableToOpenDriverText), {std::string(kInvalidFileHandleText)}, false},
        {"open refused", refused, FormatNumbered(kTavOpenResponseFormat, 9), {}, true},
        {"no adapter configured", {}, std::string(kNoAdapterText), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver::DriverConfig config = FastConfig();
        config.faults = c.faults;
        // An empty adapter list is not a driver fault, so the table cannot carry it in its faults
        // field; the expected text picks out the case instead.
        if (c.failure == kNoAdapterText)
            config.adapters.clear();
        AdapterFixture fixture(config);
        std::string failure;
        EXPECT_FALSE(fixture.Doc().OpenAdapter(failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(fixture.Ui().MessageTexts(), c.messages);
        if (!c.messages.empty()) {
            EXPECT_EQ(fixture.Ui().messages[0].caption, "Error");
        }
        if (c.unregisters) {
            EXPECT_TRUE(Contains(fixture.SentOperations(), protocol::kOpUnregister));
        }
        EXPECT_FALSE(fixture.Doc().IsConnectionOpen());
        // The framework discards the document: nothing of the opening stays behind.
        fixture.CloseDoc();
        EXPECT_TRUE(std::filesystem::is_empty(fixture.Dir().Path()));
    }
}

TEST(AdapterOpening, GsmOpenUnansweredGivesTheLibraryResult)
{
    // Scales the timeouts for this test. Declared first, it is destroyed last, so the fixture's
    // teardown still runs with the scaled waits.
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    driver::DriverConfig config = FastConfig();
    config.faults.noGsmOpenAnswer = true;
    AdapterFixture fixture(config);
    std::string failure;
    EXPECT_FALSE(fixture.Doc().OpenAdapter(failure));
    // Here no answer arrives, so the text carries the library's own result under kTavOpenFormat. A
    // refusal that the driver does answer is worded with kTavOpenResponseFormat and the driver's
    // code, as in the table above.
    EXPECT_EQ(failure, FormatNumbered(kTavOpenFormat, 258));
}

TEST(CaptureFile, NumbersSkipTakenNamesAndThoseBeingWritten)
{
    AdapterFixture fixture(FastConfig());
    const TempDir& dir = fixture.Dir();
    // One byte each is enough, since the name alone makes a number count as taken. With 0000 and
    // 0001 present, the search settles on trc0002.log.
    WriteFileBytes(dir.File("trc0000.log"), {1});
    WriteFileBytes(dir.File("trc0001.log"), {1});
    ASSERT_TRUE(fixture.Doc().CreateCaptureFile());
    EXPECT_EQ(fixture.Doc().GetCaptureFilePath(), dir.File("trc0002.log").string());
    EXPECT_EQ(ReadFileBytes(dir.File("trc0002.log")).size(), 52u) << "the header only";
    EXPECT_EQ(fixture.Doc().GetTraceBuffer()->GetCaptureFilePath(), dir.File("trc0002.log").string());

    // A second document finds trc0002.log held by the first (a sharing violation) and goes on.
    CTovikMonDoc second(fixture.Ui());
    second.SetCaptureDirectory(dir.Path());
    ASSERT_TRUE(second.CreateCaptureFile());
    EXPECT_EQ(second.GetCaptureFilePath(), dir.File("trc0003.log").string());
}

TEST(CaptureFile, AFileOpenElsewhereIsPassedOver)
{
    AdapterFixture fixture(FastConfig());
    // Held open for the rest of the test, with reading as the only access shared. The document
    // therefore cannot write to trc0000.log and has to move on to number 0001.
    platform::File writer = platform::File::Open(fixture.Dir().File("trc0000.log").string(), platform::kAccessWrite,
                                                 platform::kShareRead, platform::Disposition::CreateAlways);
    ASSERT_TRUE(writer.IsOpen());
    ASSERT_TRUE(fixture.Doc().CreateCaptureFile());
    EXPECT_EQ(fixture.Doc().GetCaptureFilePath(), fixture.Dir().File("trc0001.log").string());
}

TEST(CaptureFile, ACaptureThatCannotBeCreatedDoesNotStopTheOpening)
{
    AdapterFixture fixture(FastConfig());
    // This directory is never created, so no number can lead to a usable file. The user is told
    // once, and the connection opens all the same with both capture paths left empty.
    fixture.Doc().SetCaptureDirectory(fixture.Dir().File("missing"));
    ASSERT_TRUE(fixture.OpenDoc());
    EXPECT_EQ(fixture.Ui().MessageTexts(), std::vector<std::string>{std::string(kErrorOpeningTraceLogText)});
    EXPECT_EQ(fixture.Doc().GetCaptureFilePath(), "");
    EXPECT_EQ(fixture.Doc().GetTraceBuffer()->GetCaptureFilePath(), "");
    EXPECT_TRUE(fixture.Doc().IsConnectionOpen());
}

TEST(AdapterOpening, FileOpenAgainKeepsTheConnectionAndTheCapture)
{
    AdapterFixture fixture(FastConfig());
    ASSERT_TRUE(fixture.OpenDoc());
    const std::string capture = fixture.Doc().GetCaptureFilePath();
    // Forgets the first opening, so a registration or open found afterwards must come from the
    // second File Open.
    fixture.Driver().Tap().Clear();
    fixture.Doc().OnFileOpen();
    EXPECT_EQ(fixture.Doc().GetCaptureFilePath(), capture);
    // The monitor thread's reads go on meanwhile; nothing else is sent.
    std::vector<std::uint32_t> operations = fixture.SentOperations();
    std::erase(operations, std::uint32_t{protocol::kOpRead});
    EXPECT_TRUE(operations.empty()) << "no second registration";
    EXPECT_TRUE(fixture.Doc().IsConnectionOpen());
}

TEST(AdapterClosing, ClosesTheConnectionInOrder)
{
    AdapterFixture fixture(FastConfig());
    ASSERT_TRUE(fixture.OpenDoc());
    fixture.Driver().Tap().Clear();
    std::string failure;
    EXPECT_TRUE(fixture.Doc().CloseConnection(failure));
    EXPECT_FALSE(fixture.Doc().IsConnectionOpen());
    const auto operations = fixture.SentOperations();
    ASSERT_FALSE(operations.empty());
    // SentOpcodes lists the GSM commands and SentOperations the driver operations. The close of
    // the GSM side is the single command sent; among the operations a close must appear, and the
    // unregister has to be the last, since the adapter is reached through the registration.
    EXPECT_EQ(fixture.SentOpcodes(), std::vector<std::uint32_t>{protocol::kGsmClose});
    EXPECT_TRUE(Contains(operations, protocol::kOpClose));
    // The monitor thread's standing read may be sent once more after the unregister (it fails
    // there and the thread ends); SentOperations leaves reads out, so the last is the unregister.
    EXPECT_EQ(operations.back(), protocol::kOpUnregister);
    EXPECT_FALSE(fixture.Doc().CloseConnection(failure)) << "nothing open any more";
}

TEST(AdapterClosing, UnansweredGsmCloseIsReported)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    driver::DriverConfig config = FastConfig();
    config.faults.noGsmCloseAnswer = true;
    AdapterFixture fixture(config);
    ASSERT_TRUE(fixture.OpenDoc());
    std::string failure;
    // The missing answer does not turn the result into a failure: the connection is closed anyway,
    // and the user learns of the silent driver through the message checked next.
    EXPECT_TRUE(fixture.Doc().CloseConnection(failure)) << "the close itself succeeded";
    EXPECT_EQ(fixture.Ui().MessageTexts(), std::vector<std::string>{std::string(kDriverNotRespondingText)});
}

}  // namespace
}  // namespace tovik::test
