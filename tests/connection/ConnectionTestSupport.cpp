/*
 * Runs the adapter document against a simulated driver and a scripted window side, and records
 * what passes between them. The fixture loads the registry text, installs the driver, turns on
 * recording in its tap and then makes the document, which calls back into the scripted side for
 * messages, questions and windows. Tests fill the script queues before the step that uses them and
 * read the records afterwards. Requests sent to the driver are recovered from the tap, either as
 * raw operations or decoded from the message bytes.
 */
#include "tests/connection/ConnectionTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/Registry.h"
#include "protocol/TavProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace tovik::test {

using namespace tovik::connection;

namespace {

// DestroyWindow counts the call and frees nothing; the object stays with the ScriptedUi that made
// it. The counter is held by reference and must outlive the window.
class ScriptedCardWindow : public CardStatusWindow {
public:
    explicit ScriptedCardWindow(int& destroyed) : m_destroyed(destroyed) {}
    void DestroyWindow() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

}  // namespace

// The parameters are pasted below the last key header, so they must be whole value lines with
// their line endings. An empty string leaves that key without values.
std::string RegistryWithLine(const std::string& parameters)
{
    return "REGEDIT4\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\1]\r\n"
           "\"VANumber\"=\"0\"\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\FennLine0\\Parameters]\r\n" +
           parameters + "\r\n";
}

std::string TwoTerminalValues()
{
    return "\"Line0.SwitchStyle\"=dword:00000005\r\n"
           "\"Line0.LogicalTerminals\"=dword:00000002\r\n"
           "\"Line0.LTerm0.SPID\"=\"40855512340101\"\r\n"
           "\"Line0.LTerm0.DN\"=\"4085551234\"\r\n"
           "\"Line0.LTerm1.SPID\"=\"40855512350101\"\r\n"
           "\"Line0.LTerm1.DN\"=\"4085551235\"\r\n";
}

void LongWorkScript::Run(std::string_view label, const LongWork& work)
{
    labels.emplace_back(label);
    std::mutex mutex;
    // The captures by reference are sound because the join below keeps Run from returning before
    // the work ends. An exception leaving the work would end the test program, as it is on a
    // thread of its own.
    std::thread worker([&] {
        work([&](std::uint64_t done, std::uint64_t total) {
            // The lock is held while goOn runs too, so its calls never overlap, and a goOn that
            // reported progress itself would deadlock. A false from goOn is handed to the work as
            // its answer.
            std::lock_guard lock(mutex);
            reports.emplace_back(done, total);
            return !goOn || goOn(done, total);
        });
    });
    worker.join();
}

void ScriptedUi::ShowMessage(std::string_view text, std::string_view caption)
{
    // Recorded before the callback runs, so the callback already finds this message in the list,
    // and a message it causes comes after it.
    messages.push_back(Shown{std::string(text), std::string(caption)});
    if (duringMessage)
        duringMessage(text);
}

bool ScriptedUi::AskYesNo(std::string_view text, std::string_view caption)
{
    // The question is recorded even when the answers have run out, so an unexpected one still
    // shows up in the records.
    questions.push_back(Shown{std::string(text), std::string(caption)});
    if (answers.empty())
        return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// Cancel can be scripted as an empty entry, which uses up its place in the queue, or left to an
// empty queue.
std::optional<int> ScriptedUi::SelectAdapter(const std::vector<std::string>& names)
{
    selectionLists.push_back(names);
    if (selections.empty())
        return std::nullopt;
    std::optional<int> choice = selections.front();
    selections.pop_front();
    return choice;
}

std::optional<SaveFileChoice> ScriptedUi::AskSaveFile(const SaveFileDialog& dialog)
{
    saveDialogs.push_back(dialog);
    if (saveChoices.empty())
        return std::nullopt;
    std::optional<SaveFileChoice> choice = saveChoices.front();
    saveChoices.pop_front();
    return choice;
}

CardStatusWindow* ScriptedUi::CreateCardStatusWindow(CTovikMonDoc& document, std::string_view /*title*/)
{
    // A scripted failure returns before the counter and the reading, so it leaves no trace in the
    // records.
    if (cardWindowFails)
        return nullptr;
    ++cardWindowsCreated;
    // As the card status window does while it is made: one reading with two links.
    cardWindowTexts.assign(7, std::string());
    // The document writes through pointers to these seven strings, so the vector must keep its
    // size until GetCardStatus returns.
    auto& t = cardWindowTexts;
    document.GetCardStatus(cardWindowFailure, 2, CardStatusTexts{&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]});
    // Owned here and handed out as a plain pointer, which stays valid after DestroyWindow until
    // this object goes.
    m_windows.push_back(std::make_unique<ScriptedCardWindow>(cardWindowsDestroyed));
    return m_windows.back().get();
}

void ScriptedUi::ShowInformation(std::string_view /*caption*/, const ConfigurationTexts& configuration)
{
    informationShown.push_back(configuration);
}

std::vector<std::string> ScriptedUi::MessageTexts() const
{
    std::vector<std::string> texts;
    for (const Shown& shown : messages)
        texts.push_back(shown.text);
    return texts;
}

std::vector<std::string> ScriptedUi::QuestionTexts() const
{
    std::vector<std::string> texts;
    for (const Shown& shown : questions)
        texts.push_back(shown.text);
    return texts;
}

// The count is the total since the view was made, not the number of new records, and more may have
// arrived on success. The deadline is checked between rounds of hand-offs.
bool PumpUntil(QueueView& view, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (view.appended.size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        view.RunHandOffs(std::chrono::milliseconds(100));
    }
    return true;
}

// A restart is counted but does not clear the appended records, so counts run on across restarts.
// Other hints are ignored.
void QueueView::OnUpdate(docview::View* /*sender*/, docview::UpdateHint hint, docview::HintValue value)
{
    if (hint == docview::kHintRecordAppended)
        appended.push_back(value);
    else if (hint == docview::kHintTraceRestarted)
        ++restarted;
}

driver::DriverConfig FastConfig(driver::ScenarioKind kind)
{
    driver::DriverConfig config = driver::DefaultDriverConfig();
    config.speedPercent = 0;
    config.scenario = kind;
    return config;
}

driver::DriverConfig ConfigWithAdapters(std::vector<std::string> names)
{
    driver::DriverConfig config = FastConfig();
    // Drops the default adapters, so the driver has just the named ones, in the order given.
    config.adapters.clear();
    for (std::string& name : names)
        config.adapters.push_back(driver::AdapterConfig{std::move(name), driver::LineConfig{}});
    return config;
}

AdapterFixture::AdapterFixture(driver::DriverConfig config, const std::string& registry)
{
    platform::LoadRegistryText(registry, "test registry");
    platform::ErrorCode error = 0;
    // Read before the configuration is moved into the driver, after which its contents can no
    // longer be relied on.
    const bool missing = config.faults.deviceMissing;
    m_installed = driver::InstallFennTavDriver(std::move(config), &error);
    // One driver serves the device at a time: a second fixture would talk to the first one's.
    EXPECT_TRUE(missing || m_installed.registration.IsValid()) << "the driver could not be installed: " << error;
    // Switched on before the document exists, so its first request is already recorded.
    m_installed.driver->Tap().SetRecording(true);
    NewDoc();
}

AdapterFixture::~AdapterFixture()
{
    // The document goes first, while the driver, the window side and the registry it was built on
    // are still there. The reset then keeps this test's values from the next one.
    m_doc.reset();
    platform::ResetRegistry();
}

CTovikMonDoc& AdapterFixture::NewDoc()
{
    // Without this the new document would be built while the old one still lived, as the
    // assignment destroys the old one last. References from earlier calls to Doc are invalid from
    // here on.
    m_doc.reset();
    m_doc = std::make_unique<CTovikMonDoc>(m_ui);
    m_doc->SetCaptureDirectory(m_dir.Path());
    return *m_doc;
}

// Doc must not be used after this until NewDoc has made another document.
void AdapterFixture::CloseDoc()
{
    m_doc->Close();
    m_doc.reset();
}

std::vector<std::uint32_t> AdapterFixture::SentOpcodes() const
{
    std::vector<std::uint32_t> opcodes;
    for (const driver::TapRecord& write : m_installed.driver->Tap().Writes()) {
        auto message = write.Message();
        // Messages too short to hold a whole opcode are left out, which also keeps the read within
        // the buffer.
        if (message.size() >= protocol::kMsgOffOpcode + 4)
            opcodes.push_back(ReadLe32(message.data() + protocol::kMsgOffOpcode));
    }
    return opcodes;
}

std::vector<std::uint32_t> AdapterFixture::SentTraceMasks() const
{
    std::vector<std::uint32_t> masks;
    for (const driver::TapRecord& write : m_installed.driver->Tap().Writes()) {
        auto message = write.Message();
        // The size is tested first, so the opcode and mask are read only from a message with a
        // full trace control header.
        if (message.size() >= protocol::kTraceControlHeaderSize &&
            ReadLe32(message.data() + protocol::kMsgOffOpcode) == protocol::kOpLineTraceControl)
            masks.push_back(ReadLe32(message.data() + protocol::kMsgOffTraceMask));
    }
    return masks;
}

std::vector<std::uint32_t> AdapterFixture::SentOperations() const
{
    std::vector<std::uint32_t> operations;
    // Goes through all the tap's records, not just its writes, so requests that carry no line
    // message count too.
    for (const driver::TapRecord& record : m_installed.driver->Tap().Records())
        if (record.Operation() != protocol::kOpRead)
            operations.push_back(record.Operation());
    return operations;
}

}  // namespace tovik::test
