#pragma once
// The application: one copy per user, the three kinds of document window (adapter trace window,
// adapter statistics window, log window, in that order: Open Adapter uses the first), the main
// frame, and the commands that need no document: About, Open Adapter, Open Log File and New.
// Open Log File opens pcap and pcapng captures too; Export to pcap works on the current window,
// and so do View > Calls and View > Problems.
//
// Start-up opens the trace logs named on the command line as log documents, or hands them to the
// copy that runs already. Exit closes whatever documents are still
// open before any window is destroyed, then lets the next copy of the program be the first.

#include "app/QtAdapterUi.h"
#include "app/RecentFileList.h"
#include "app/SingleInstance.h"
#include "app/TemplateFrames.h"
#include "analysis/Calls.h"
#include "docview/Commands.h"
#include "docview/DocTemplate.h"
#include "views/AnalysisFrame.h"

#include <QString>
#include <QStringList>

class QMdiSubWindow;

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

namespace tovik::connection {
class TraceDocument;
}

namespace tovik::app {

class CMainFrame;
class QtLogUi;
class QtMessageHooks;

class CTovikMonApp : public docview::CommandTarget {
public:
    struct Options {
        QString instanceName;                  // the main window class name unless tests give theirs
        std::filesystem::path captureDirectory;  // where adapter documents put their capture files
    };

    explicit CTovikMonApp(Options options);
    ~CTovikMonApp() override;

    // Start-up, opening filesToOpen (absolute paths of trace logs) once the event loop runs. False
    // when this copy is to exit at once: another copy runs (and was handed the files and brought
    // to the front) or the main frame cannot be made.
    bool InitInstance(const QStringList& filesToOpen = {});
    // The exit step; safe to call twice.
    void ExitInstance();

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    SingleInstance& Instance() { return m_instance; }
    // The templates in their order.
    const std::vector<std::unique_ptr<docview::DocTemplate>>& Templates() const { return m_templates; }
    void CloseAllDocuments();

    // Command handlers.
    void OnAppAbout();
    void OnOpenLogFile();
    void OnOpenAdapter();
    void OnFileNew();
    // Opens the trace log at path as a log document, as File > Open Log File does.
    void OpenLogFile(const QString& path);
    // Export to pcap, from the current trace or log window.
    void OnExportPcap();
    // View > Calls, View > Problems: the window of kind for the current window's trace document,
    // brought to the front when it is open already. Its menu is that of the current window.
    void OnViewAnalysis(views::AnalysisFrame::Kind kind);

    docview::DocTemplate* m_pStatsTemplate = nullptr;
    docview::DocTemplate* m_pLogTemplate = nullptr;
    std::array<int, 8> m_bAdapterInUse{};

private:
    void RegisterCommands();
    void CreateTemplates();
    // A trace log, or a capture by its first bytes, opened as a log document.
    void OpenLogPath(const std::string& path);
    // A pcap or pcapng capture opened as a log document of its own name, through a temporary log.
    void OpenCaptureFile(const std::string& capturePath);
    // The current document window's document, or null.
    docview::Document* ActiveDocument() const;
    // The same when it holds a trace (adapter or log document), or null.
    connection::TraceDocument* ActiveTraceDocument() const;
    // The terminals a document's calls are matched with: an adapter document's configuration,
    // for a log that of the adapter document open (or the registry's first adapter's).
    std::vector<analysis::ConfiguredTerminal> TerminalsFor(docview::Document& document);
    // The statistics window: a CChildFrame with the statistics form of document.
    QMdiSubWindow* MakeStatisticsFrame(docview::Document& document);

    Options m_options;
    SingleInstance m_instance;
    bool m_bClassRegistered = false;
    RecentFileList m_recentFiles;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QtMessageHooks> m_hooks;
    std::unique_ptr<QtAdapterUi> m_adapterUi;
    std::unique_ptr<QtLogUi> m_logUi;
    std::vector<std::unique_ptr<TemplateFrames>> m_frames;
    std::vector<std::unique_ptr<docview::DocTemplate>> m_templates;
    std::string m_pendingTemporaryLog;  // the imported log the next log document is to own
};

}  // namespace tovik::app
