#pragma once
// The adapter document over a simulated driver installed for one test: a scripted window side
// that records what the document showed and asked, a registry of the test's own, and a capture
// directory of its own.

#include "connection/AdapterDocumentUi.h"
#include "connection/CTovikMonDoc.h"
#include "connection/QueuedTraceView.h"
#include "driver/DriverConfig.h"
#include "driver/FennTavDriver.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::test {

inline constexpr std::uint32_t kPatienceMs = 60000;
inline constexpr double kTimeoutTestScale = 0.02;

// One line registry: adapter "FennTav Adapter 1" (numerals 1) with VANumber 0, so its values
// live under FennLine0.
std::string RegistryWithLine(const std::string& parameters);
// The values of a National ISDN-1 line with two terminals.
std::string TwoTerminalValues();

// Long work as the windows run it: on a thread of its own while the caller waits; every progress
// report is recorded and answered by goOn (always go on unless set).
class LongWorkScript {
public:
    void Run(std::string_view label, const connection::LongWork& work);

    std::function<bool(std::uint64_t done, std::uint64_t total)> goOn;
    std::vector<std::string> labels;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
};

class ScriptedUi : public connection::AdapterDocumentUi {
public:
    struct Shown {
        std::string text;
        std::string caption;
    };

    void ShowMessage(std::string_view text) override { ShowMessage(text, {}); }
    void ShowMessage(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text) override { return AskYesNo(text, {}); }
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<int> SelectAdapter(const std::vector<std::string>& names) override;
    std::optional<connection::SaveFileChoice> AskSaveFile(const connection::SaveFileDialog& dialog) override;
    connection::CardStatusWindow* CreateCardStatusWindow(connection::CTovikMonDoc& document,
                                                         std::string_view title) override;
    void ShowInformation(std::string_view caption, const connection::ConfigurationTexts& configuration) override;
    void SetTraceStatusText(const connection::CTovikMonDoc&, std::string_view text) override
    {
        statusTexts.emplace_back(text);
    }
    void SetAdapterDocOpen(const connection::CTovikMonDoc&, bool open) override { adapterDocOpen = open; }
    void SetAdapterInUse(int index, bool inUse) override { inUseChanges.emplace_back(index, inUse); }
    void RunLongWork(std::string_view label, const connection::LongWork& work) override { longWork.Run(label, work); }

    // Scripts: answers in order; once they run out, questions are No, the selection and the save
    // dialog Cancel.
    std::deque<bool> answers;
    std::deque<std::optional<int>> selections;
    std::deque<std::optional<connection::SaveFileChoice>> saveChoices;
    bool cardWindowFails = false;
    // Runs inside every message box, as a window's timer may.
    std::function<void(std::string_view text)> duringMessage;
    LongWorkScript longWork;

    // Records.
    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::vector<std::vector<std::string>> selectionLists;
    std::vector<connection::SaveFileDialog> saveDialogs;
    std::vector<std::string> statusTexts;
    std::vector<connection::ConfigurationTexts> informationShown;
    std::vector<std::pair<int, bool>> inUseChanges;
    std::optional<bool> adapterDocOpen;
    int cardWindowsCreated = 0;
    int cardWindowsDestroyed = 0;
    // The card status texts the window read when it was made.
    std::vector<std::string> cardWindowTexts;
    std::string cardWindowFailure;

private:
    std::vector<std::unique_ptr<connection::CardStatusWindow>> m_windows;

public:

    std::vector<std::string> MessageTexts() const;
    std::vector<std::string> QuestionTexts() const;
};

// A trace list view as the window thread sees it: takes the reader's records through a queue
// that the test runs (RunHandOffs), and counts the rows it was told about.
class QueueView : public connection::QueuedTraceView {
public:
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;

    std::vector<docview::HintValue> appended;
    int restarted = 0;
};

// Pumps the view until it has appended at least count records; false when they do not come.
bool PumpUntil(QueueView& view, std::size_t count);

// The driver, the registry and the capture directory of one test, and the document on them.
class AdapterFixture {
public:
    explicit AdapterFixture(driver::DriverConfig config, const std::string& registry = RegistryWithLine(TwoTerminalValues()));
    ~AdapterFixture();

    connection::CTovikMonDoc& Doc() { return *m_doc; }
    // A fresh document (the old one is destroyed first, without its closing).
    connection::CTovikMonDoc& NewDoc();
    // Closing as the framework does it; the document is gone afterwards.
    void CloseDoc();
    bool OpenDoc() { return Doc().OnOpenDocument("adapter"); }

    ScriptedUi& Ui() { return m_ui; }
    driver::FennTavDriver& Driver() { return *m_installed.driver; }
    const TempDir& Dir() const { return m_dir; }
    MessageCapture& PlatformMessages() { return m_platformMessages; }
    // The opcodes of the line messages sent since the last Clear of the tap (GSM ones as 1, 2).
    std::vector<std::uint32_t> SentOpcodes() const;
    // The trace masks of the trace control requests sent.
    std::vector<std::uint32_t> SentTraceMasks() const;
    // The operations of the requests sent, reads left out: the monitor thread issues its next
    // read once an answer is acknowledged, at its own pace, so a read may land before or after
    // any request of the window thread.
    std::vector<std::uint32_t> SentOperations() const;

private:
    MessageCapture m_platformMessages;
    ScriptedUi m_ui;
    TempDir m_dir;
    driver::InstalledDriver m_installed;
    std::unique_ptr<connection::CTovikMonDoc> m_doc;
};

driver::DriverConfig FastConfig(driver::ScenarioKind kind = driver::ScenarioKind::Idle);
driver::DriverConfig ConfigWithAdapters(std::vector<std::string> names);

}  // namespace tovik::test
