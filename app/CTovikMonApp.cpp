/*
 * Builds the application's parts, routes its commands and takes everything down in order.
 * InitInstance claims the single instance, makes the main frame and the user interface helpers,
 * and then the templates, which refer to them. The commands open documents through those
 * templates, by position or through the two template pointers. Captures take a detour through a
 * temporary log, handed to the new document by way of m_pendingTemporaryLog. ExitInstance closes
 * the documents first and releases the instance last.
 */
#include "app/CTovikMonApp.h"

#include "app/AppStrings.h"
#include "app/CAboutDlg.h"
#include "app/CaptureFiles.h"
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CStatsForm.h"
#include "app/FileDialogs.h"
#include "app/ListChoiceDialog.h"
#include "app/MessageBoxes.h"
#include "app/QtText.h"
#include "app/QtLogUi.h"
#include "connection/CTovikLogDoc.h"
#include "connection/CTovikMonDoc.h"
#include "docview/Document.h"
#include "driver/DriverConfig.h"
#include "driver/FennTavDriver.h"
#include "views/CTraceChildFrame.h"
#include "views/MdiChildFrame.h"
#include "views/SharedTraceAnalysis.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <filesystem>
#include <system_error>
#include <utility>

namespace tovik::app {
namespace {

using namespace docview;

}  // namespace

// m_options is declared before m_instance and so is initialised first; the instance name must be
// read from the member, because the parameter has been moved from by then.
CTovikMonApp::CTovikMonApp(Options options)
    : m_options(std::move(options)),
      m_instance(m_options.instanceName.isEmpty() ? Latin1(kMainWindowClassName) : m_options.instanceName)
{
    RegisterCommands();
}

CTovikMonApp::~CTovikMonApp()
{
    // Needed although the members clean up after themselves: their default order of destruction
    // would not close the documents first.
    ExitInstance();
}

void CTovikMonApp::RegisterCommands()
{
    AddCommandHandler(kCmdAppAbout, [this] { OnAppAbout(); });
    AddCommandHandler(kCmdOpenLogFile, [this] { OnOpenLogFile(); });
    AddCommandHandler(kCmdOpenTraceFile, [this] { OnOpenLogFile(); });
    AddCommandHandler(kCmdFileOpen, [this] { OnOpenAdapter(); });
    AddCommandHandler(kCmdFileNew, [this] { OnFileNew(); });
    AddCommandHandler(kCmdExportPcap, [this] { OnExportPcap(); });
    // The item is enabled under the same condition that OnExportPcap tests before it acts.
    AddUpdateHandler(kCmdExportPcap, [this](CommandUpdate& update) { update.Enable(ActiveDocument() != nullptr); });
    using Kind = views::AnalysisFrame::Kind;
    for (const auto& [id, kind] : {std::pair{kCmdViewCalls, Kind::Calls}, std::pair{kCmdViewProblems, Kind::Problems}}) {
        // kind is copied into the handler, which runs long after the loop's pair is gone.
        AddCommandHandler(id, [this, kind = kind] { OnViewAnalysis(kind); });
        AddUpdateHandler(id, [this](CommandUpdate& update) { update.Enable(ActiveTraceDocument() != nullptr); });
    }
}

bool CTovikMonApp::InitInstance(const QStringList& filesToOpen)
{
    // A later copy only hands its files to the first and asks it to come to the front.
    if (m_instance.ClaimInstance(filesToOpen) != SingleInstance::Claim::First)
        return false;
    // Marks that this copy holds the claim, so that ExitInstance releases it. A later copy has
    // returned above and leaves the first one's claim alone.
    m_bClassRegistered = true;

    // The simulated adapter serves the device unless another driver already does.
    driver::EnsureEmbeddedFennTavDriver();

    m_mainFrame = std::make_unique<CMainFrame>(*this);
    // ExitInstance destroys the main frame before the hooks; through the QPointer the hook then
    // gives a null parent instead of a dangling one.
    QPointer<CMainFrame> frame = m_mainFrame.get();
    m_hooks = std::make_unique<QtMessageHooks>([frame]() -> QWidget* { return frame.data(); });
    m_adapterUi = std::make_unique<QtAdapterUi>(*m_mainFrame, m_bAdapterInUse);
    m_logUi = std::make_unique<QtLogUi>(*m_mainFrame);
    // After the frame and both helpers, which the templates and their factories dereference.
    CreateTemplates();
    // On failure the parts made so far stay until ExitInstance or the destructor removes them.
    if (!m_mainFrame->LoadFrame())
        return false;
    m_mainFrame->SetCloseAllDocuments([this] { CloseAllDocuments(); });
    // The main frame is the context object of both connections, so they end with it and cannot
    // reach a frame that is gone.
    QObject::connect(&m_instance, &SingleInstance::activationRequested, m_mainFrame.get(),
                     [this] { m_mainFrame->BringToFront(); });
    // Queued, so the file opens from the event loop and not inside the code that emits the signal.
    QObject::connect(&m_instance, &SingleInstance::openRequested, m_mainFrame.get(),
                     [this](const QString& path) { OpenLogFile(path); }, Qt::QueuedConnection);
    m_mainFrame->show();
    // The command line's files open once the event loop runs, as if chosen from the menu.
    for (const QString& path : filesToOpen)
        QMetaObject::invokeMethod(m_mainFrame.get(), [this, path] { OpenLogFile(path); }, Qt::QueuedConnection);
    return true;
}

void CTovikMonApp::CreateTemplates()
{
    // Keeps each TemplateFrames in m_frames and returns a reference for the template. The elements
    // are held by pointer, so the references stay valid as the vector grows.
    auto frames = [this](unsigned resourceId, TemplateFrames::MakeFrame make) -> TemplateFrames& {
        m_frames.push_back(std::make_unique<TemplateFrames>(*m_mainFrame, m_recentFiles, resourceId, std::move(make)));
        return *m_frames.back();
    };
    auto adapterDocument = [this]() -> std::unique_ptr<Document> {
        auto document = std::make_unique<connection::CTovikMonDoc>(*m_adapterUi);
        if (!m_options.captureDirectory.empty())
            document->SetCaptureDirectory(m_options.captureDirectory);
        return document;
    };
    // A trace window makes its document's analysis (when no window of it has one) with the
    // terminals of the stored configuration.
    auto traceFrame = [this](Document& document) -> QMdiSubWindow* {
        return new views::CTraceChildFrame(document, nullptr, [this, &document] {
            return std::make_shared<views::SharedTraceAnalysis>(TerminalsFor(document));
        });
    };
    auto logDocument = [this]() -> std::unique_ptr<Document> {
        auto document = std::make_unique<CCaptureLogDoc>(*m_logUi);
        // The exchange empties the pending name as it hands it over, so one document at most owns
        // the file. A log opened directly passes an empty name.
        document->OwnTemporaryLog(std::exchange(m_pendingTemporaryLog, {}));
        return document;
    };

    // The order matters: 0 is what Open Adapter uses, 1 and 2 are picked out below, and New takes
    // its list position as the index.
    m_templates.push_back(std::make_unique<DocTemplate>(kAdapterResource, std::string(kAdapterDocString),
                                                        adapterDocument, frames(kAdapterResource, traceFrame)));
    // Shares the resource, text and document factory with the first template; only the frame it
    // makes differs.
    m_templates.push_back(std::make_unique<DocTemplate>(kAdapterResource, std::string(kAdapterDocString),
                                                        adapterDocument, frames(kAdapterResource, [this](Document& document) {
                                                            return MakeStatisticsFrame(document);
                                                        })));
    m_templates.push_back(std::make_unique<DocTemplate>(kLogResource, std::string(kLogDocString), logDocument,
                                                        frames(kLogResource, traceFrame)));
    m_pStatsTemplate = m_templates[1].get();
    m_pLogTemplate = m_templates[2].get();
    m_mainFrame->SetStatisticsTemplate(m_pStatsTemplate);
}

// The form plays two parts: it is the widget inside the frame and the view that the document gets.
QMdiSubWindow* CTovikMonApp::MakeStatisticsFrame(Document& document)
{
    auto* frame = new CChildFrame;
    auto* form = new CStatsForm(*m_mainFrame);
    frame->SetContent(form);
    document.AddView(*form, frame);
    return frame;
}

void CTovikMonApp::CloseAllDocuments()
{
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments();
}

// A second call does nothing more: the lists are empty, the pointers null and the flag false.
void CTovikMonApp::ExitInstance()
{
    // Documents close while every window still exists; the windows go afterwards.
    CloseAllDocuments();
    m_mainFrame.reset();
    // The templates go before the frame makers they refer to, and both before the helpers that
    // their document factories use.
    m_templates.clear();
    m_frames.clear();
    m_adapterUi.reset();
    m_logUi.reset();
    m_hooks.reset();
    if (m_bClassRegistered) {
        m_instance.Release();
        m_bClassRegistered = false;
    }
}

void CTovikMonApp::OnAppAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

void CTovikMonApp::OnOpenLogFile()
{
    const std::optional<std::string> path =
        AskOpenFile(m_mainFrame.get(), kLogFileDefaultExtension, kLogFileInitialName, LogFileFilter());
    if (path)
        OpenLogPath(*path);
}

void CTovikMonApp::OpenLogPath(const std::string& path)
{
    // The file's content decides, not its name.
    if (IsCaptureFile(path))
        OpenCaptureFile(path);
    else
        m_pLogTemplate->OpenDocumentFile(path);
}

// Imports the capture into a temporary log, opens that, and gives the document the capture's name
// as its title. Without an imported log nothing is opened.
void CTovikMonApp::OpenCaptureFile(const std::string& capturePath)
{
    const std::optional<std::string> logPath = ImportCaptureForOpening(m_mainFrame.get(), capturePath);
    if (!logPath)
        return;
    // The document made for it owns the temporary log from here on and removes it when it goes.
    m_pendingTemporaryLog = *logPath;
    Document* document = m_pLogTemplate->OpenDocumentFile(*logPath);
    // A name still pending means that no new document took the log, so the file is removed here.
    // The name is cleared even if the removal fails, or the next log document would take it over.
    if (!m_pendingTemporaryLog.empty()) {
        std::error_code ignored;
        std::filesystem::remove(std::exchange(m_pendingTemporaryLog, {}), ignored);
    }
    // The title would otherwise come from the temporary log; a capture at data/line.pcap shows as
    // line.pcap.
    if (document)
        document->SetTitle(std::filesystem::path(capturePath).filename().string());
}

Document* CTovikMonApp::ActiveDocument() const
{
    views::MdiChildFrame* frame = m_mainFrame ? m_mainFrame->CurrentFrame() : nullptr;
    return frame ? frame->GetActiveDocument() : nullptr;
}

connection::TraceDocument* CTovikMonApp::ActiveTraceDocument() const
{
    auto* document = dynamic_cast<connection::TraceDocument*>(ActiveDocument());
    // A trace document without a buffer counts as none, so callers may rely on the buffer being
    // there.
    return document && document->GetTraceBuffer() ? document : nullptr;
}

// Tries three sources in turn: the document itself if it is an adapter document, then the first
// adapter document open in any template, then the stored configuration.
std::vector<analysis::ConfiguredTerminal> CTovikMonApp::TerminalsFor(Document& document)
{
    if (auto* adapter = dynamic_cast<connection::CTovikMonDoc*>(&document))
        return adapter->GetConfiguredTerminals();
    for (const auto& docTemplate : m_templates)
        for (Document* open : docTemplate->GetDocuments())
            if (auto* adapter = dynamic_cast<connection::CTovikMonDoc*>(open))
                return adapter->GetConfiguredTerminals();
    // No adapter document is open: its reading of the configuration comes and goes unseen.
    const driver::DriverConfig config = driver::LoadDriverConfig();
    // With no adapter configured the name passed is empty.
    return connection::StoredTerminals(*m_adapterUi,
                                       config.adapters.empty() ? std::string() : config.adapters.front().name);
}

// Keeps one window for each kind and document: an open one is activated, otherwise a new one is
// made.
void CTovikMonApp::OnViewAnalysis(views::AnalysisFrame::Kind kind)
{
    views::MdiChildFrame* current = m_mainFrame->CurrentFrame();
    connection::TraceDocument* document = ActiveTraceDocument();
    if (!current || !document)
        return;
    if (views::AnalysisFrame* open = views::AnalysisFrame::Find(*document, kind)) {
        open->ActivateFrame(true);
        return;
    }
    // Windows on the same document share one analysis; a new one is made only when there is none
    // to share.
    std::shared_ptr<views::SharedTraceAnalysis> analysis = views::AnalysisFrame::SharedAnalysisOf(*document);
    if (!analysis)
        analysis = std::make_shared<views::SharedTraceAnalysis>(TerminalsFor(*document));
    auto* frame = new views::AnalysisFrame(kind, *document, std::move(analysis));
    // current was fetched before the new frame existed, so its resource id is still that of the
    // window the command came from.
    m_mainFrame->AddChildFrame(frame, current->ResourceId());
    // The window's first update takes the records the document holds, then it shows.
    if (DocTemplate* docTemplate = document->GetDocTemplate())
        docTemplate->InitialUpdateFrame(*frame, *document);
}

void CTovikMonApp::OnExportPcap()
{
    if (Document* document = ActiveDocument())
        ExportDocumentToPcap(m_mainFrame.get(), *document);
}

void CTovikMonApp::OpenLogFile(const QString& path)
{
    // Turns the path into the 8-bit form used for file names, since OpenLogPath takes a
    // std::string.
    OpenLogPath(QFile::encodeName(path).toStdString());
}

void CTovikMonApp::OnOpenAdapter()
{
    // The adapter document takes its path name as the request to open the adapter.
    m_templates.front()->OpenDocumentFile(std::string(kAdapterPathName));
}

void CTovikMonApp::OnFileNew()
{
    QStringList names;
    // The names are listed in template order, so the chosen row is the template's index: the
    // second row gives 1, the statistics window.
    for (const auto& docTemplate : m_templates)
        names.push_back(Latin1(docTemplate->GetDocString(DocString::FileNewName)));
    ListChoiceDialog dialog(Latin1(kNewDialogCaption), names, m_mainFrame.get());
    // The empty path asks for a new document; after Cancel there is no index and nothing opens.
    if (const std::optional<int> chosen = dialog.Choose())
        m_templates[static_cast<std::size_t>(*chosen)]->OpenDocumentFile(std::string());
}

}  // namespace tovik::app
