// The log document: opening a trace log (the platform's open, then the loader, with its messages
// and its progress), saving it under its own or another name, and Open Adapter in a log window.

#include "connection/CTovikLogDoc.h"

#include "connection/ConnectionTexts.h"
#include "connection/TraceSaving.h"
#include "docview/DocTemplate.h"
#include "listing/TextListing.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/support/TraceBytes.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tovik::test {
namespace {

using namespace tovik::connection;

const std::string kNotValidLog = "This file is not a valid log file.";

// Plays the user for a log document: it keeps what the document shows or asks and answers from
// values the test has set. The document holds on to this object, so it has to outlive the
// document.
class ScriptedLogUi : public LogDocumentUi {
public:
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    std::optional<SaveFileChoice> AskSaveFile(const SaveFileDialog& dialog) override
    {
        // The dialog is recorded before the queue is looked at, so a cancelled dialog counts in
        // saveDialogs too. Cancel comes about in two ways: an empty queue, or a queued entry that
        // is itself empty.
        saveDialogs.push_back(dialog);
        if (saveChoices.empty())
            return std::nullopt;
        std::optional<SaveFileChoice> choice = saveChoices.front();
        saveChoices.pop_front();
        return choice;
    }
    void RunLongWork(std::string_view label, const LongWork& work) override { longWork.Run(label, work); }
    // Both a missing flag and a flag nobody has set yet read as no adapter document, so tests that
    // have nothing to do with adapters can leave the pointer null.
    bool IsAdapterDocOpen() const override { return mainFrameFlag && mainFrameFlag->value_or(false); }

    // The main frame's flag, as the adapter documents set it (through their own window side).
    const std::optional<bool>* mainFrameFlag = nullptr;
    std::deque<std::optional<SaveFileChoice>> saveChoices;
    std::vector<SaveFileDialog> saveDialogs;
    std::vector<std::string> messages;
    LongWorkScript longWork;
};

// Log windows as the log template makes them: one frame with one view per document.
class LogFrames : public docview::FrameFactory {
public:
    // Destroying a frame only marks it. The object stays in the factory's list until the factory
    // goes, so pointers that the template or a document still holds do not dangle.
    struct LogFrame : docview::Frame {
        void DestroyFrame() override { destroyed = true; }
        bool destroyed = false;
    };
    struct ListView : docview::View {
        void OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue) override
        {
            // Counts the first-fill hint alone; other updates pass without a trace. A count of 1
            // therefore tells that the list was filled exactly once, however many other updates
            // arrived.
            if (hint == docview::kHintFirstFill)
                ++firstFills;
        }
        int firstFills = 0;
    };
    docview::Frame* CreateFrame(docview::Document& document) override
    {
        frames.push_back(std::make_unique<LogFrame>());
        views.push_back(std::make_unique<ListView>());
        // The vectors own the objects through unique_ptr, so the raw pointers handed out here stay
        // valid when a later window makes a vector grow.
        document.AddView(*views.back(), frames.back().get());
        return frames.back().get();
    }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }

    std::vector<std::unique_ptr<ListView>> views;
    std::vector<std::unique_ptr<LogFrame>> frames;
    std::vector<std::string> messages;
    std::vector<std::string> recent;
};

// Shared setup for the log window tests. The member order matters: the template is declared last
// because it is built on ui and frames, and it is destroyed first, while both still exist. Each
// test gets a fresh temporary directory, so file names may repeat between tests.
class LogDocument : public ::testing::Test {
protected:
    LogDocument()
        : logTemplate(134, "\nLog\nLog\n\n.log\nLog.Document\nLog Document",
                      [this] { return std::make_unique<CTovikLogDoc>(ui); }, frames)
    {
    }
    // Tests may end with documents still open, also after a failed ASSERT. They are closed here,
    // before the members are torn down, since documents refer to ui and to the views in frames.
    ~LogDocument() override { logTemplate.CloseAllDocuments(); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const auto path = dir.File(name);
        WriteFileBytes(path, bytes);
        return path.string();
    }
    // A log of three records: an ASCII text, an RR frame and a SETUP.
    std::string WriteLog(const std::string& name = "trace.log")
    {
        return Write(name, LogFile({AsciiRecord("OK"), FrameRecord(0x01, Bytes{0x02, 0x81, 0x01, 0x01}),
                                    FrameRecord(0x00, Bytes{0x02, 0x01, 0x00, 0x00, 0x08, 0x01, 0x01, 0x05})}));
    }
    CTovikLogDoc* Open(const std::string& path)
    {
        // The cast is sound because this template's factory makes nothing but CTovikLogDoc. A
        // failed opening gives null, which the cast passes on, so callers test the result before
        // using it.
        return static_cast<CTovikLogDoc*>(logTemplate.OpenDocumentFile(path));
    }
    std::string Target(const std::string& name) const { return dir.File(name).string(); }

    TempDir dir;
    ScriptedLogUi ui;
    LogFrames frames;
    docview::DocTemplate logTemplate;
};

TEST_F(LogDocument, OpensWithEveryRecordAndIsNeverModified)
{
    const std::string path = WriteLog();
    CTovikLogDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetTraceBuffer()->GetRecordCount(), 3);
    EXPECT_EQ(doc->GetTraceBuffer()->GetKindTag(0), "ASC");
    EXPECT_EQ(doc->GetTraceBuffer()->GetFrameType(1), "RR");
    EXPECT_EQ(doc->GetTraceBuffer()->GetMessage(2), "SETUP");
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), "trace.log");
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(frames.views.size(), 1u);
    EXPECT_EQ(frames.views[0]->firstFills, 1) << "the list fills once the load is done";
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.longWork.labels, std::vector<std::string>{std::string(kLoadingLogLabel) + path});
    EXPECT_FALSE(ui.longWork.reports.empty()) << "the load tells how far it is";
    EXPECT_TRUE(std::filesystem::exists(path)) << "opening changes nothing on disk";
}

// Files that do not load: the loader's messages, then no document and no window.
TEST_F(LogDocument, AFileThatDoesNotLoadOpensNoWindow)
{
    Bytes badLength = LogFile({AsciiRecord("OK")});
    // Overwrites the four bytes right after the file header, the start of the first record, with
    // 19. The file header itself stays intact, so the loader accepts the file and stumbles over
    // the record, not over the format.
    PatchLe32(badLength, tracefile::kFileHeaderSize, 19);
    Bytes listing;
    {
        // A text listing of a real log, as a text save writes it.
        const std::string log = WriteLog("listed.log");
        const std::string text = Target("listed.txt");
        // The listing is produced by the real exporter from a log that does load, so this case
        // checks actual output of a text save and not an imitation of it.
        ASSERT_TRUE(listing::ExportTextListing(log, text));
        listing = ReadFileBytes(text);
    }
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a text listing", listing, {kNotValidLog}},
        {"a short text", Bytes{'h', 'e', 'l', 'l', 'o'}, {kNotValidLog}},
        {"an unknown record type", LogFile({AsciiRecord("OK"), OpaqueRecord(8, Bytes{1, 2, 3, 4})}),
         {"Unknown Data Record Type"}},
        {"an unusable length", badLength, {"Unuseable Data Record length"}},
        {"a record cut short", [] {
             Bytes cut = LogFile({AsciiRecord("a longer text")});
             // Takes 6 bytes off the end. They belong to the 13-character text, so the start of
             // the record is still whole and the loader notices the loss only when it reads the
             // data portion.
             cut.resize(cut.size() - 6);
             return cut;
         }(),
         {"Could not read data portion of record!"}},
        // The loader's one silent message: on the standard error stream, no box.
        {"an inconsistent ASCII record", [] {
             Bytes inconsistent = LogFile({AsciiRecord("OK")});
             // Sets the text length field inside the record to 5 for a text of two characters,
             // while the record's other fields keep their values, so the two no longer agree.
             PatchLe32(inconsistent, tracefile::kFileHeaderSize + tracefile::kOffTextDataLength, 5);
             return inconsistent;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        const std::string path = Write("bad.txt", c.bytes);
        // The capture has to start before the opening and end right after it, so that only the
        // loader's own output lands in errorStream.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Open(path), nullptr);
        const std::string errorStream = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ui.messages, c.messages);
        // Compares two truths: the line must be on the error stream exactly when the case expects
        // no message box. It thus checks that the last case is reported there and that the others
        // are not.
        EXPECT_EQ(errorStream.find("Inconsistent ASCII Record!\n") != std::string::npos, c.messages.empty());
        EXPECT_TRUE(logTemplate.GetDocuments().empty());
        EXPECT_TRUE(frames.messages.empty());
        EXPECT_TRUE(std::filesystem::exists(path)) << "the file is left alone";
    }
}

TEST_F(LogDocument, AFileThePlatformCannotOpenGetsItsMessageAndNoLoad)
{
    const std::string path = Target("absent.log");
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(kFailedToOpenDocumentText) + path});
    EXPECT_TRUE(ui.longWork.labels.empty());
    EXPECT_TRUE(logTemplate.GetDocuments().empty());
}

TEST_F(LogDocument, ACancelledLoadOpensNothingAndSaysNothing)
{
    Bytes many = FileHeaderBytes();
    // The file needs enough records for the load to report its progress at least three times; with
    // a few records it could be finished before the cancelling answer was ever given.
    for (int i = 0; i < 5000; ++i) {
        const Bytes record = AsciiRecord("line");
        many.insert(many.end(), record.begin(), record.end());
    }
    const std::string path = Write("many.log", many);
    int reports = 0;
    // Reports 1 and 2 are answered with true and report 3 with false. Had the loader gone on after
    // that refusal, reports would stand above 3.
    ui.longWork.goOn = [&](std::uint64_t, std::uint64_t) { return ++reports < 3; };
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(reports, 3) << "stopped at the first report that said so";
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(logTemplate.GetDocuments().empty());
    EXPECT_TRUE(frames.messages.empty());
}

TEST_F(LogDocument, SavedUnderItsOwnNameNothingHappens)
{
    const std::string path = WriteLog();
    const Bytes before = ReadFileBytes(path);
    CTovikLogDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ui.saveChoices.push_back(SaveFileChoice{path, kTextSaveFilter});
    // Sent through a command route instead of a direct call, so the test also covers the
    // document's handling of the save command. The text filter is chosen on purpose: even so the
    // binary file must keep its bytes.
    docview::CommandRoute({doc}).Dispatch(docview::kCmdFileSave);
    ASSERT_EQ(ui.saveDialogs.size(), 1u);
    const SaveFileDialog& dialog = ui.saveDialogs[0];
    EXPECT_EQ(dialog.initialName, path);
    EXPECT_EQ(dialog.filter, "ASCII Text files (*.txt)|*.txt|Binary files (*.log)|*.log||");
    EXPECT_EQ(dialog.defaultExtension, "txt");
    // The dialog does not ask about overwriting. An existing target is dealt with after the dialog
    // closes, by the refused move that AFailedMoveAsksAgainAndLosesNothing checks.
    EXPECT_FALSE(dialog.promptOverwrite);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(doc->IsModified());
}

// Whatever filter and extension: the file is moved, never converted to text.
TEST_F(LogDocument, SavedUnderAnotherNameTheFileIsMoved)
{
    struct Case {
        const char* name;
        int filter;
    };
    for (const Case c : {Case{"moved.log", kBinarySaveFilter}, Case{"moved.txt", kTextSaveFilter},
                         Case{"moved.dat", kTextSaveFilter}}) {
        SCOPED_TRACE(c.name);
        // Written anew in each round, because the save of the round before has moved the file
        // away.
        const std::string path = WriteLog("original.log");
        const Bytes before = ReadFileBytes(path);
        CTovikLogDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        ui.saveChoices.push_back(SaveFileChoice{Target(c.name), c.filter});
        EXPECT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadFileBytes(Target(c.name)), before);
        EXPECT_EQ(doc->GetPathName(), Target(c.name)) << "the document goes on under the new name";
        EXPECT_EQ(doc->GetTitle(), c.name);
        EXPECT_EQ(doc->GetTraceBuffer()->GetRecordCount(), 3) << "showing the records loaded at opening";
        EXPECT_TRUE(ui.messages.empty());
        // Closing ends the round with no document on the moved file, which can then be removed
        // before the next round starts.
        doc->Close();
        std::filesystem::remove(Target(c.name));
    }
}

TEST_F(LogDocument, CancelledSaveDoesNothing)
{
    const std::string path = WriteLog();
    CTovikLogDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // With no choice queued the dialog returns Cancel, and the save reports false.
    EXPECT_FALSE(doc->OnSaveDocument(path));
    EXPECT_EQ(ui.saveDialogs.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(doc->GetPathName(), path);
}

// A move that fails is told, the dialog comes again with the last choice, and nothing is lost.
TEST_F(LogDocument, AFailedMoveAsksAgainAndLosesNothing)
{
    const std::string path = WriteLog();
    const Bytes before = ReadFileBytes(path);
    WriteFileBytes(Target("taken.log"), {'k', 'e', 'e', 'p'});
    CTovikLogDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // Two answers for three dialogs. The first meets an existing file, the second a folder that
    // does not exist, and the third dialog finds the queue empty, which cancels and ends the loop
    // of asking again. Without that end the result could not be false.
    ui.saveChoices.push_back(SaveFileChoice{Target("taken.log"), kBinarySaveFilter});
    ui.saveChoices.push_back(SaveFileChoice{Target("missing/trace.log"), kBinarySaveFilter});
    EXPECT_FALSE(doc->OnSaveDocument(path));
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{
                  std::string(kTargetExistsStart) + Target("taken.log") + std::string(kTargetExistsEnd),
                  std::string(kMoveFailedStart) + Target("missing/trace.log") + std::string(kMoveFolderMissingText)}));
    ASSERT_EQ(ui.saveDialogs.size(), 3u);
    EXPECT_EQ(ui.saveDialogs[1].initialName, Target("taken.log"));
    EXPECT_EQ(ui.saveDialogs[2].initialName, Target("missing/trace.log"));
    EXPECT_EQ(ReadFileText(Target("taken.log")), "keep");
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(doc->GetPathName(), path);
}

TEST_F(LogDocument, AnEmptyDocumentHasNothingToSave)
{
    // An empty path makes the template create a new document instead of loading one, so there is
    // no file behind it that a save could move.
    CTovikLogDoc* doc = static_cast<CTovikLogDoc*>(logTemplate.OpenDocumentFile(""));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTraceBuffer()->GetRecordCount(), 0);
    EXPECT_FALSE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_TRUE(ui.saveDialogs.empty());
}

// One row of the trace list, as far as the record's texts go.
std::string Row(const trace::CTraceBuffer& buffer, int index)
{
    // The separators keep the fields apart, so a text that slips into a neighbouring empty field
    // makes the rows differ.
    return std::to_string(buffer.GetSequence(index)) + "|" + buffer.GetKindTag(index) + "|" + buffer.GetSource(index) +
           "|" + buffer.GetAddress(index) + "|" + buffer.GetFrameType(index) + "|" + buffer.GetCallRef(index) + "|" +
           buffer.GetMessage(index);
}

// A live capture saved as a binary log opens again in a log window with the rows it showed.
TEST_F(LogDocument, ASavedCaptureOpensAgainWithTheSameRows)
{
    // Declared ahead of the adapter fixture and so destroyed after it, since the view is attached
    // to the fixture's document.
    QueueView view;
    AdapterFixture adapter(FastConfig(driver::ScenarioKind::Calls));
    view.Show(adapter.Doc());
    ASSERT_TRUE(adapter.OpenDoc());
    adapter.Doc().OnDChannelTrace();
    ASSERT_TRUE(PumpUntil(view, 20));
    std::vector<std::string> rows;
    // A reference into the adapter's document, good only until CloseDoc below. The rows are copied
    // out as strings first, so the later comparison no longer needs the live buffer.
    const trace::CTraceBuffer& live = *adapter.Doc().GetTraceBuffer();
    for (int i = 0; i < live.GetRecordCount(); ++i)
        rows.push_back(Row(live, i));
    const std::string saved = Target("trace.log");
    adapter.Ui().saveChoices.push_back(SaveFileChoice{saved, kBinarySaveFilter});
    adapter.Doc().OnFileSave();
    adapter.CloseDoc();

    CTovikLogDoc* doc = Open(saved);
    ASSERT_NE(doc, nullptr);
    const trace::CTraceBuffer& loaded = *doc->GetTraceBuffer();
    // The reader may have stopped before it handed over the last records the file got.
    ASSERT_GE(loaded.GetRecordCount(), static_cast<int>(rows.size()));
    // Runs over the rows seen live only; records beyond them in the file are allowed and not
    // compared.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        EXPECT_EQ(Row(loaded, i), rows[static_cast<std::size_t>(i)]) << "row " << i;
    EXPECT_TRUE(ui.messages.empty());
}

// Open Adapter in a log window follows the main frame's flag, which only adapter documents set.
TEST(LogDocumentOpenAdapter, EnabledExactlyWhileNoAdapterDocumentExists)
{
    struct OpenAdapterHandler : docview::CommandTarget {
        // Stands for the application's handler of the command. It does nothing when run, but a
        // handler must exist at the end of the route, or the command could be disabled merely
        // because nobody handles it.
        OpenAdapterHandler() { AddCommandHandler(docview::kCmdFileOpen, [] {}); }
    } application;
    ScriptedLogUi ui;
    std::optional<AdapterFixture> adapter;
    adapter.emplace(FastConfig());
    // Points into the fixture's Ui, which lives as long as the fixture does. CloseDoc and NewDoc
    // change the document only, so the pointer stays good through the whole test.
    ui.mainFrameFlag = &adapter->Ui().adapterDocOpen;
    TempDir dir;
    CTovikLogDoc log(ui);
    // The log document comes first in the route, so it can decide on the command's state before
    // the application's handler is reached.
    const docview::CommandRoute route({&log, &application});

    // An optional that was never set equals neither true nor false, so this also proves that the
    // adapter document has written the flag.
    ASSERT_EQ(adapter->Ui().adapterDocOpen, true);
    EXPECT_FALSE(route.Update(docview::kCmdFileOpen).IsEnabled()) << "an adapter document exists";
    adapter->CloseDoc();
    ASSERT_EQ(adapter->Ui().adapterDocOpen, false);
    EXPECT_TRUE(route.Update(docview::kCmdFileOpen).IsEnabled());
    adapter->NewDoc();
    EXPECT_FALSE(route.Update(docview::kCmdFileOpen).IsEnabled());
    log.Close();
    EXPECT_EQ(adapter->Ui().adapterDocOpen, true) << "closing the log window leaves the flag alone";
}

}  // namespace
}  // namespace tovik::test
