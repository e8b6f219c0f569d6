// The adapter document's lifecycle: opening the adapter and its capture file, closing the
// connection, and the closing of the document with the capture file's fate.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "connection/TraceSaving.h"
#include "docview/CommandIds.h"
#include "platform/TextFormat.h"
#include "platform/Timeouts.h"
#include "protocol/AdapterName.h"
#include "protocol/TavProtocol.h"
#include "listing/TextListing.h"
#include "tracefile/TraceLogHeader.h"

#include <algorithm>
#include <system_error>

namespace tovik::connection {
namespace {

constexpr int kDeviceNotOpened = 6;
// Beyond this the "%04d" numbering has long stopped meaning anything; the search gives up there.
constexpr int kLastCaptureNumber = 99999;

std::filesystem::path CaptureName(int number)
{
    std::string name(kCaptureNamePrefix);
    platform::AppendFormat(name, kCaptureNumberFormat, number);
    name += kCaptureNameSuffix;
    return name;
}

// One of a connection's hand-off events: the named one while no other connection in the program
// holds that name, else an event of the connection's own, so that two adapter documents never
// take each other's answers or acknowledges.
platform::Event CreateHandOffEvent(const char* name)
{
    bool taken = false;
    platform::Event named = platform::Event::CreateNamed(name, false, &taken);
    return taken ? platform::Event::Create() : named;
}

}  // namespace

CTovikMonDoc::CTovikMonDoc(AdapterDocumentUi& ui)
    : m_ui(ui),
      m_pConnection(std::make_unique<TavConnection>()),
      m_pLineStats(std::make_unique<CLineStats>()),
      m_pLinkStats1(std::make_unique<CLinkStats>(1)),
      m_pLinkStats2(std::make_unique<CLinkStats>(2)),
      m_pTraceBuffer(std::make_unique<trace::CTraceBuffer>()),
      m_strPhone1(kNotConfiguredText),
      m_strPhone2(kNotConfiguredText),
      m_strSpid1(kNotConfiguredText),
      m_strSpid2(kNotConfiguredText),
      m_strSwitchType(kNotConfiguredText),
      m_strTermMgmt(kNotConfiguredText)
{
    RegisterCommands();
    m_ui.SetAdapterDocOpen(*this, true);
}

CTovikMonDoc::~CTovikMonDoc()
{
    // A document destroyed without its closing still must not leave a monitor thread writing
    // into the capture file or the exchange record it is about to free.
    if (m_pTraceBuffer) {
        m_pTraceBuffer->AcknowledgeRecord();
        m_pTraceBuffer.reset();
    }
    m_pTraceView = nullptr;
    if (m_bRegistered)
        TavUnregister(m_hDevice, m_nRegistration);
    m_ui.SetAdapterDocOpen(*this, false);
}

void CTovikMonDoc::RegisterCommands()
{
    using namespace docview;
    AddCommandHandler(kCmdFileOpen, [this] { OnFileOpen(); });
    AddCommandHandler(kCmdFileSave, [this] { OnFileSave(); });
    AddCommandHandler(kCmdSaveDiagnostics, [this] { OnSaveDiagnostics(); });
    AddCommandHandler(kCmdDChannelTrace, [this] { OnDChannelTrace(); });
    AddCommandHandler(kCmdAsciiTrace, [this] { OnAsciiTrace(); });
    AddCommandHandler(kCmdLayer1Trace, [this] { OnLayer1Trace(); });
    AddCommandHandler(kCmdCardStatus, [this] { OnCardStatus(); });
    AddCommandHandler(ID_CARD_STATUS_CLOSED, [this] { OnCardStatusClosed(); });
    AddCommandHandler(kCmdInformation, [this] { OnInformation(); });
    AddUpdateHandler(kCmdDChannelTrace, [this](CommandUpdate& u) { u.SetCheck(m_bDChannelTrace != 0); });
    AddUpdateHandler(kCmdAsciiTrace, [this](CommandUpdate& u) { u.SetCheck(m_bAsciiTrace != 0); });
    AddUpdateHandler(kCmdLayer1Trace, [this](CommandUpdate& u) { u.SetCheck(m_bLayer1Trace != 0); });
    AddUpdateHandler(kCmdCardStatus, [this](CommandUpdate& u) { u.SetCheck(m_bStatusShown != 0); });
}

bool CTovikMonDoc::OnOpenDocument(const std::string& /*path*/)
{
    m_bStatusShown = 0;
    std::string failure;
    if (!OpenAdapter(failure))
        return false;
    ReadConfiguration();
    return true;
}

void CTovikMonDoc::OnFileOpen()
{
    std::string failure;
    OpenAdapter(failure);
}

void CTovikMonDoc::OnFileSave()
{
    m_bAskSave = 0;
    Close();
}

bool CTovikMonDoc::OpenAdapter(std::string& failure)
{
    failure.clear();
    // Opened again on an open connection: that connection goes on serving the document. A second
    // one would leave the first with nobody to close it.
    if (m_bConnectionOpen)
        return true;
    // A capture file that is open already stays the capture: its records are not orphaned.
    if (m_bCaptureWanted && (!m_pCaptureFile || !m_pCaptureFile->IsOpen()))
        CreateCaptureFile();
    if (!RegisterWithDriver(failure))
        return false;
    // Nothing to open: said at once, instead of an open of a nameless adapter that goes unanswered.
    if (m_nAdapterCount == 0) {
        failure = kNoAdapterText;
        ReleaseAfterFailedOpening();
        return false;
    }
    const std::optional<int> index = ChooseAdapter();
    if (!index) {
        ReleaseAfterFailedOpening();
        return false;
    }
    m_nAdapterIndex = *index;
    const std::string name = protocol::NameSlotText(m_AdapterNames[*index]);
    m_strAdapterNumber = protocol::AdapterNumerals(name);
    SetPathName(name, true);
    PrepareExchange();
    if (!OpenConnection(*index, failure)) {
        ReleaseAfterFailedOpening();
        return false;
    }
    return true;
}

bool CTovikMonDoc::RegisterWithDriver(std::string& failure)
{
    TavAdapterName names[kTavAdapterSlots] = {};
    int registered = TavRegister(&m_hDevice, &m_nRegistration, &m_nAdapterCount, names);
    if (registered != 0) {
        if (registered == kDeviceNotOpened)
            m_ui.ShowMessage(kInvalidFileHandleText, kErrorCaption);
        failure = kUnableToOpenDriverText;
        return false;
    }
    m_bRegistered = true;
    for (std::uint32_t i = 0; i < AdaptersListed(); ++i) {
        std::fill(std::begin(m_AdapterNames[i]), std::end(m_AdapterNames[i]), std::uint8_t{0});
        protocol::CopyNameSlot(m_AdapterNames[i], names[i]);
    }
    return true;
}

std::uint32_t CTovikMonDoc::AdaptersListed() const
{
    return std::min<std::uint32_t>(m_nAdapterCount, kTavAdapterSlots);
}

std::optional<int> CTovikMonDoc::ChooseAdapter()
{
    // With one adapter there is nothing to choose.
    if (m_nAdapterCount < 2)
        return 0;
    const std::uint32_t listed = AdaptersListed();
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < listed; ++i)
        texts.push_back(protocol::NameSlotText(m_AdapterNames[i]));
    std::optional<int> chosen = m_ui.SelectAdapter(texts);
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(listed))
        return std::nullopt;
    return chosen;
}

void CTovikMonDoc::PrepareExchange()
{
    m_pExchange = std::make_unique<TavExchange>();
    // This document's events of an earlier connection go first, so that it can take the names.
    m_responseEvent.Close();
    m_ackEvent.Close();
    m_responseEvent = CreateHandOffEvent(kTavAppEventName);
    m_ackEvent = CreateHandOffEvent(kTavDriverEventName);
    m_pExchange->responseEvent = &m_responseEvent;
    m_pExchange->ackEvent = &m_ackEvent;
    m_pExchange->captureFile = m_pCaptureFile && m_pCaptureFile->IsOpen() ? m_pCaptureFile.get() : nullptr;
    m_pConnection->exchange = m_pExchange.get();
}

bool CTovikMonDoc::OpenConnection(int index, std::string& failure)
{
    std::uint32_t openResponse = 0;
    int opened = TavOpen(m_hDevice, m_nRegistration, m_AdapterNames[index], &m_nConnection, &openResponse,
                         m_pConnection.get());
    if (opened != 0) {
        failure = FormatNumbered(kTavOpenFormat, opened);
        return false;
    }
    if (openResponse != 0) {
        failure = FormatNumbered(kTavOpenResponseFormat, static_cast<std::int32_t>(openResponse));
        return false;
    }
    m_pConnection->device = m_hDevice;
    m_pConnection->registration = m_nRegistration;
    m_pConnection->connection = m_nConnection;
    m_bConnectionOpen = 1;
    return true;
}

void CTovikMonDoc::ReleaseAfterFailedOpening()
{
    // The unregistration returns once the connection's monitor thread has ended, so the exchange
    // record and the events may go after it.
    if (m_bRegistered)
        TavUnregister(m_hDevice, m_nRegistration);
    m_bRegistered = false;
    m_hDevice = kTavInvalidDevice;
    m_pConnection->exchange = nullptr;
    m_pExchange.reset();
    m_responseEvent.Close();
    m_ackEvent.Close();
}

bool CTovikMonDoc::CreateCaptureFile()
{
    m_pCaptureFile = std::make_unique<platform::File>();
    std::filesystem::path directory = m_captureDirectory;
    std::error_code ignored;
    if (directory.empty())
        directory = std::filesystem::current_path(ignored);
    directory = std::filesystem::absolute(directory, ignored);

    std::filesystem::path path;
    for (int number = 0; number <= kLastCaptureNumber; ++number) {
        path = directory / CaptureName(number);
        platform::ErrorCode error = platform::kErrorSuccess;
        platform::File probe = platform::File::Open(path.string(), platform::kAccessWrite, platform::kShareNone,
                                                    platform::Disposition::OpenExisting, &error);
        if (probe.IsOpen() || error == platform::kErrorSharingViolation)
            continue;  // taken, or being written by another capture
        break;
    }

    tracefile::FileHeader header = tracefile::BuildFileHeaderNow();
    *m_pCaptureFile = platform::File::Open(path.string(), platform::kAccessWrite, platform::kShareRead,
                                           platform::Disposition::CreateAlways, &m_captureFileError);
    if (m_pCaptureFile->IsOpen())
        m_captureFileError = m_pCaptureFile->Write(header.data(), header.size());
    if (m_captureFileError != platform::kErrorSuccess) {
        if (m_pCaptureFile->IsOpen()) {
            m_pCaptureFile->Close();
            platform::DeleteFile(path.string());
        }
        m_captureFilePath = path.string();
        m_ui.ShowMessage(kErrorOpeningTraceLogText);
        return false;
    }
    m_pTraceBuffer->SetCaptureFile(path.string());
    return true;
}

std::string CTovikMonDoc::GetCaptureFilePath() const
{
    return m_pCaptureFile && m_pCaptureFile->IsOpen() ? m_pCaptureFile->Path() : std::string();
}

std::uint32_t CTovikMonDoc::GetRecordsLost() const
{
    return m_nRecordsLost + (m_pExchange ? m_pExchange->recordsLost.load() : 0);
}

bool CTovikMonDoc::CloseConnection(std::string& /*failure*/)
{
    if (!m_bConnectionOpen)
        return false;
    // The close is a request too; its answer is given back whether it came or not.
    m_bRequestPending = true;
    TavGsmClose(m_hDevice, m_nRegistration, m_nConnection, nullptr);
    if (m_responseEvent.Wait(platform::ScaledTimeout(protocol::kDriverTimeoutMs)) == platform::kWaitTimeout)
        m_ui.ShowMessage(kDriverNotRespondingText);
    Acknowledge();
    std::uint32_t closeResponse = 0;
    int closed = TavClose(m_hDevice, m_nRegistration, m_nConnection, &closeResponse);
    m_bConnectionOpen = 0;
    m_bRegistered = false;
    // TavClose has waited for the monitor thread's end: nothing uses the exchange record now.
    m_nRecordsLost += m_pExchange->recordsLost.load();
    m_pConnection->exchange = nullptr;
    m_pExchange.reset();
    return closed == 0 && closeResponse == 0;
}

void CTovikMonDoc::OnCloseDocument()
{
    if (m_pTraceBuffer) {
        m_pTraceBuffer->AcknowledgeRecord();
        m_pTraceBuffer.reset();
    }
    m_pTraceView = nullptr;
    std::string failure;
    CloseConnection(failure);
    // A failed opening may have left the registration behind an unopened connection.
    ReleaseAfterFailedOpening();

    if (m_pCaptureFile) {
        std::string path = m_pCaptureFile->IsOpen() ? m_pCaptureFile->Path() : std::string();
        std::uint64_t length = 0;
        if (!path.empty())
            m_pCaptureFile->Size(&length);
        m_pCaptureFile->Close();
        m_pCaptureFile.reset();
        if (!path.empty())
            DecideCaptureFile(path, length);
    }

    m_pLineStats.reset();
    m_pLinkStats1.reset();
    m_pLinkStats2.reset();
    m_pConnection.reset();
    if (m_pStatusFrame) {
        m_pStatusFrame->DestroyWindow();
        m_pStatusFrame = nullptr;
    }
    if (m_nAdapterIndex != -1)
        m_ui.SetAdapterInUse(m_nAdapterIndex, false);
    docview::Document::OnCloseDocument();
}

void CTovikMonDoc::DecideCaptureFile(const std::string& path, std::uint64_t length)
{
    if (length == tracefile::kFileHeaderSize) {
        platform::DeleteFile(path);
        return;
    }
    if (m_bAskSave && !m_ui.AskYesNo(kNotSavedQuestion)) {
        platform::DeleteFile(path);
        return;
    }
    SaveFileDialog dialog = TraceSaveDialog(path);
    // Once a save has failed, giving up keeps the trace: a failed save never becomes a deletion.
    bool saveFailed = false;
    for (;;) {
        const std::optional<SaveFileChoice> choice = m_ui.AskSaveFile(dialog);
        if (!choice) {
            if (saveFailed)
                m_ui.ShowMessage(std::string(kCaptureKeptStart) + path);
            else
                platform::DeleteFile(path);
            return;
        }
        // Shown again, the dialog holds the last choice.
        dialog.initialName = choice->path;
        dialog.initialFilter = choice->filter;
        const TraceSaveDecision decision = DecideTraceSave(*choice);
        if (!decision.question.empty() && !m_ui.AskYesNo(decision.question))
            continue;
        if (decision.kind == TraceSaveKind::Text) {
            SaveCaptureAsText(path, choice->path);
            return;
        }
        if (MoveTraceLog(m_ui, path, choice->path))
            return;
        saveFailed = true;
    }
}

bool CTovikMonDoc::SaveCaptureAsText(const std::string& capture, const std::string& listing)
{
    // The export deletes the capture once the listing is complete. When it fails (after its own
    // message) or is cancelled, its outputs are gone and the capture stays under its own name.
    const bool saved = RunLongWorkAndReport(m_ui, std::string(kSavingTextLabel) + listing,
                                            [&](const platform::ProgressCallback& progress) {
                                                listing::ListingOptions options;
                                                options.deleteInputOnSuccess = true;
                                                options.progress = progress;
                                                return listing::ExportTextListing(capture, listing, options);
                                            });
    if (!saved)
        m_ui.ShowMessage(std::string(kCaptureKeptStart) + capture);
    return saved;
}

ConfigurationTexts CTovikMonDoc::GetConfiguration() const
{
    return ConfigurationTexts{m_strPhone1, m_strSpid1, m_strPhone2, m_strSpid2, m_strSwitchType, m_strTermMgmt};
}

}  // namespace tovik::connection
