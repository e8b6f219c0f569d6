#pragma once
// The adapter document: one per opened adapter. It registers with the driver through tavagent,
// creates the capture file the trace is written into, opens the connection and runs every request
// over it (status, statistics, zeroing, trace control) as one exchange on the window thread:
// send, wait for "TovikAppEvent" at most 10 000 ms, read the answer in TavExchange, reset, set
// "TovikDriverEvent" (a further adapter document open at the same time uses unnamed events of its
// own instead). It also reads the adapter's registry configuration, writes the diagnostics
// report, runs the trace commands and takes each record the capture reader hands over.
//
// A request that times out closes the connection; the document stays open without one. Closing
// the document stops the reader, closes the connection and then deletes or saves the capture
// file. Windows are reached only through AdapterDocumentUi.

#include "analysis/Calls.h"
#include "connection/AdapterDocumentUi.h"
#include "connection/CLineStats.h"
#include "connection/TraceDocument.h"
#include "platform/Event.h"
#include "platform/File.h"
#include "platform/Registry.h"
#include "tavagent/TavAgent.h"
#include "trace/CTraceBuffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::connection {

// The seven texts of GetCardStatus; a null pointer is a buffer that is not present.
struct CardStatusTexts {
    std::string* lineStatus = nullptr;
    std::string* receiveSignal = nullptr;
    std::string* transmitSignal = nullptr;
    std::string* link1Layer2 = nullptr;
    std::string* link1Layer3 = nullptr;
    std::string* link2Layer2 = nullptr;
    std::string* link2Layer3 = nullptr;
};

// Results of GetCardStatus.
inline constexpr int kCardLayer1Inactive = 0;
inline constexpr int kCardActive = 1;
inline constexpr int kCardLayer3Active = 2;
inline constexpr int kCardStatusUnavailable = 3;

// The codes the three status answers carry.
struct CardStatusCodes {
    std::uint8_t line = 0;
    std::uint8_t receive = 0;
    std::uint8_t transmit = 0;
    std::uint8_t layer2[2] = {};
    std::uint8_t layer3[2] = {};
};

// The card status texts of the codes into the buffers present (link 2 only with 2 links), and the
// result the line status code gives.
int RenderCardStatus(const CardStatusCodes& codes, std::uint32_t links, const CardStatusTexts& texts);

// What one request says when it fails (CTovikMonDocRequests.cpp).
struct RequestTexts;

class CTovikMonDoc : public TraceDocument {
public:
    // Tells the windows it is open (the main frame's m_bAdapterDocOpen); the destructor that it has
    // gone.
    explicit CTovikMonDoc(AdapterDocumentUi& ui);
    ~CTovikMonDoc() override;

    // Where capture files are created; the current directory unless set.
    void SetCaptureDirectory(std::filesystem::path directory) { m_captureDirectory = std::move(directory); }

    // docview::Document
    bool OnOpenDocument(const std::string& path) override;
    void OnCloseDocument() override;

    bool OpenAdapter(std::string& failure);
    bool CreateCaptureFile();
    bool CloseConnection(std::string& failure);

    int GetCardStatus(std::string& failure, std::uint32_t links, const CardStatusTexts& texts);
    bool GetLineStatistics(std::string& failure);
    bool GetLinkStatistics(std::string& failure, int link);
    bool ZeroLineStatistics(std::string& failure);
    bool ZeroLinkStatistics(std::string& failure, int link);
    bool EnableTrace(std::string& failure);
    bool DisableTrace(std::string& failure);
    int EnableStatsUpdate(int value);

    void ReadConfiguration();
    // The query status (0: read); a value that is not a 32-bit number counts as unreadable.
    std::uint32_t ReadRegistryDword(const platform::RegistryKey& key, std::string_view valueName,
                                    std::uint32_t& value) const;

    // Command handlers.
    void OnSaveDiagnostics();
    void OnDChannelTrace();
    void OnAsciiTrace();
    void OnLayer1Trace();
    // The trace kinds of mask (protocol::kTraceMaskDChannel, kTraceMaskAscii, kTraceMaskLayer1)
    // and no others, set as the three commands would, but told to the adapter in one change: a
    // line at full speed runs on between two changes, so kinds switched on one after the other
    // miss what it did meanwhile.
    void SetTraceKinds(std::uint32_t mask);
    // The record hand-off, on the window thread: appends the record the view took
    // (trace::TraceRecordHandOff::Take), updates the views and acknowledges it; returns 1.
    int OnTraceRecord(const trace::TraceReaderParams& params);

    // TraceDocument. A view registered while a trace is on and no view takes its records gets
    // them from then on; the one released stops getting them before this returns.
    void AddTraceView(docview::View& view, trace::TraceRecordTarget& target) override;
    void ReleaseTraceView(docview::View& view) override;
    // The view the reader hands records to, or null.
    docview::View* GetTraceView() const { return m_pTraceView; }

    void OnCardStatus();
    void OnInformation();
    void OnCardStatusClosed() { m_bStatusShown = 0; }
    void OnFileOpen();
    void OnFileSave();

    // State, for the windows and the tests.
    bool IsConnectionOpen() const { return m_bConnectionOpen != 0; }
    // An open connection whose monitor thread has ended (the driver's read failed): nothing the
    // adapter sends arrives any more, neither answers nor trace records.
    bool IsConnectionLost() const { return m_bConnectionOpen && m_pExchange && m_pExchange->monitorEnded.load(); }
    // From the moment a request is sent until its answer is acknowledged or the connection is
    // closed. A window's timer that fires meanwhile (inside a message box of the exchange) must
    // not start a second request.
    bool IsRequestPending() const { return m_bRequestPending; }
    bool IsStatusShown() const { return m_bStatusShown != 0; }
    bool AsksSave() const { return m_bAskSave != 0; }
    std::uint32_t GetTraceMask() const { return m_nTraceMask; }
    bool IsDChannelTrace() const { return m_bDChannelTrace != 0; }
    bool IsAsciiTrace() const { return m_bAsciiTrace != 0; }
    bool IsLayer1Trace() const { return m_bLayer1Trace != 0; }
    int GetAdapterIndex() const { return m_nAdapterIndex; }
    std::uint32_t GetAdapterCount() const { return m_nAdapterCount; }
    const std::string& GetAdapterNumber() const { return m_strAdapterNumber; }
    // The adapter whose configuration ReadConfiguration reads, for a reading without opening it
    // (opening sets it from the adapter's name).
    void SetAdapterNumber(std::string number) { m_strAdapterNumber = std::move(number); }
    std::uint32_t GetLinks() const { return m_nLinks; }
    ConfigurationTexts GetConfiguration() const;
    // The directory numbers and SPIDs of the configuration, one per link, for matching calls.
    std::vector<analysis::ConfiguredTerminal> GetConfiguredTerminals() const;
    const std::string& GetSwitchType() const { return m_strSwitchType; }
    const std::string& GetTermMgmt() const { return m_strTermMgmt; }
    trace::CTraceBuffer* GetTraceBuffer() const override { return m_pTraceBuffer.get(); }
    const CLineStats& GetLineStats() const { return *m_pLineStats; }
    const CLinkStats& GetLinkStats(int link) const { return link == 2 ? *m_pLinkStats2 : *m_pLinkStats1; }
    std::string GetCaptureFilePath() const;
    // Trace records the library could not store in the capture file (a full disk) while the
    // document had a connection; the capture holds the others, each whole.
    std::uint32_t GetRecordsLost() const;
    // Why the last CreateCaptureFile failed, and the name it tried.
    platform::ErrorCode GetCaptureFileError() const { return m_captureFileError; }
    const std::string& GetFailedCaptureFilePath() const { return m_captureFilePath; }
    // Whether opening the adapter creates a capture file (it does unless told otherwise): a
    // reading of status or statistics captures nothing and needs none.
    void SetCaptureWanted(bool wanted) { m_bCaptureWanted = wanted; }
    AdapterDocumentUi& Ui() const { return m_ui; }

    // The diagnostics report into path (the dialog's choice); false after its message box when
    // the file cannot be opened or written.
    bool WriteDiagnostics(const std::string& path);

private:
    struct TraceViewEntry {
        docview::View* view;
        trace::TraceRecordTarget* target;
    };
    // One request's held answer, in CTovikMonDocRequests.cpp.
    class RequestAnswer;

    void RegisterCommands();
    // The steps of OpenAdapter.
    bool RegisterWithDriver(std::string& failure);
    std::uint32_t AdaptersListed() const;
    // The adapter to open: the only one, or the user's choice; none when the choice is cancelled.
    std::optional<int> ChooseAdapter();
    void PrepareExchange();
    bool OpenConnection(int index, std::string& failure);
    void ReleaseAfterFailedOpening();
    // One request on the connection: send() asks the library for it (0: sent), then the answer is
    // waited for. A refused call or an answer with a bad status sets failure from texts; an answer
    // that does not come shows the time-out box and closes the connection. The answer is held,
    // and the next request waits, until the RequestAnswer goes out of scope.
    RequestAnswer Exchange(const RequestTexts& texts, std::string& failure, const std::function<int()>& send);
    // Gives the answer back to the library: resets the response event, sets the acknowledge event.
    void Acknowledge();
    std::uint32_t BuildTraceMask() const;
    // The first registered trace view still shown by the document, other than excluded.
    const TraceViewEntry* NextTraceView(const docview::View* excluded) const;
    // Points the reader at view (null: nobody) for its next start.
    void TargetTraceView(const TraceViewEntry* view);
    void DecideCaptureFile(const std::string& path, std::uint64_t length);
    bool SaveCaptureAsText(const std::string& capture, const std::string& listing);

    AdapterDocumentUi& m_ui;
    std::filesystem::path m_captureDirectory;

    // The system's members, in their order.
    std::unique_ptr<TavConnection> m_pConnection;
    std::unique_ptr<CLineStats> m_pLineStats;
    std::unique_ptr<CLinkStats> m_pLinkStats1;
    std::unique_ptr<CLinkStats> m_pLinkStats2;
    int m_bStatusShown = 0;
    std::string m_strAdapterNumber;
    std::uint32_t m_nTraceMask = 0;
    std::unique_ptr<trace::CTraceBuffer> m_pTraceBuffer;
    docview::View* m_pTraceView = nullptr;
    std::unique_ptr<platform::File> m_pCaptureFile;
    TavDevice m_hDevice = kTavInvalidDevice;
    std::uint32_t m_nRegistration = 0;
    std::uint32_t m_nConnection = 0;
    TavAdapterName m_AdapterNames[kTavAdapterSlots] = {};
    std::uint32_t m_nAdapterCount = 0;
    int m_nAdapterIndex = -1;
    int m_bConnectionOpen = 0;
    std::string m_strPhone1;
    std::string m_strPhone2;
    std::string m_strSpid1;
    std::string m_strSpid2;
    std::string m_strSwitchType;
    std::string m_strTermMgmt;
    // The logical terminals the registry configures (Line0.LogicalTerminals); 0 until
    // ReadConfiguration has read it, and left so when the value cannot be read. With 2 the second
    // link's status and statistics are asked for too.
    std::uint32_t m_nLinks = 0;
    int m_bStatsUpdate = 0;
    int m_bAskSave = 1;
    CardStatusWindow* m_pStatusFrame = nullptr;
    int m_bDChannelTrace = 0;
    int m_bAsciiTrace = 0;
    int m_bLayer1Trace = 0;

    // What the connection borrows: the exchange record and its two events (named, unless another
    // adapter document holds the names).
    std::unique_ptr<TavExchange> m_pExchange;
    platform::Event m_responseEvent;
    platform::Event m_ackEvent;
    bool m_bRegistered = false;
    bool m_bRequestPending = false;
    bool m_bCaptureWanted = true;
    // Records lost by connections closed so far.
    std::uint32_t m_nRecordsLost = 0;
    platform::ErrorCode m_captureFileError = platform::kErrorSuccess;
    std::string m_captureFilePath;

    // The views that take records, in the order they registered.
    std::vector<TraceViewEntry> m_traceViews;
    // The reader was stopped when its view went and no other was there; the next view resumes it.
    bool m_bTraceAwaitsView = false;
};

// "abc - def - ghij" of a directory number, parts taken as left(3), right(3) of left(6), right(4).
std::string FormatDirectoryNumber(std::string_view number);

// The terminals the setup of the adapter named adapterName (the registry's first adapter, say)
// stored, read as an adapter document reads them without opening the adapter; an empty name reads
// those of no adapter number.
std::vector<analysis::ConfiguredTerminal> StoredTerminals(AdapterDocumentUi& ui, std::string_view adapterName);

}  // namespace tovik::connection
