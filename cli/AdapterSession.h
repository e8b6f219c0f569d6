#pragma once
// The adapter document as the CLI drives it: the window side answered from the command line, and
// a trace list view whose window thread is the command's own loop.

#include "cli/Commands.h"
#include "connection/AdapterDocumentUi.h"
#include "connection/CTovikMonDoc.h"
#include "connection/QueuedTraceView.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace tovik::cli {

class CliAdapterUi : public connection::AdapterDocumentUi {
public:
    explicit CliAdapterUi(const CommandIo& io) : m_io(io) {}

    // The capture is saved to path at the close: as a text listing (filter 1) or as a trace log
    // (filter 2). Without it, the capture is discarded.
    void SaveCaptureAs(std::string path, bool text);

    // Questions: the trace restart and the save questions (whether to save, and about a name whose
    // extension does not match the kind) are answered Yes when a save was asked for; anything
    // else No. The document decides with the same code as behind the program's dialogs.
    bool AskYesNo(std::string_view text) override;
    std::optional<int> SelectAdapter(const std::vector<std::string>& names) override;
    std::optional<connection::SaveFileChoice> AskSaveFile(const connection::SaveFileDialog& dialog) override;
    connection::CardStatusWindow* CreateCardStatusWindow(connection::CTovikMonDoc&, std::string_view) override
    {
        return nullptr;
    }
    void ShowInformation(std::string_view, const connection::ConfigurationTexts&) override {}
    void SetTraceStatusText(const connection::CTovikMonDoc& document, std::string_view text) override;
    void SetAdapterDocOpen(const connection::CTovikMonDoc&, bool) override {}
    void SetAdapterInUse(int, bool) override {}

private:
    const CommandIo& m_io;
    std::optional<connection::SaveFileChoice> m_save;
    bool m_saveOffered = false;
};

// Prints each appended record as a row of the trace list; the reader's hand-offs wait in its
// queue until the command's loop runs them (RunHandOffs).
class CliTraceView : public connection::QueuedTraceView {
public:
    CliTraceView(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;
    int Printed() const { return m_printed; }
    // Standard output could not take a row (it was closed, or is full); no more are printed.
    bool OutputFailed() const { return m_outputFailed; }

private:
    std::FILE* m_out;
    bool m_terminal;
    int m_printed = 0;
    bool m_outputFailed = false;
};

// One row of the trace list: the thirteen columns of a record. For a terminal, control octets
// of the line's texts are shown visibly instead of being sent to it.
std::string FormatListRow(const trace::CTraceBuffer& buffer, int index, bool terminal = false);
// The names of the row's columns, for a terminal.
std::string FormatListHeading();

// The adapter document of one command, on the embedded simulated adapter unless the registry
// names another driver. Open opens it as the program does (registration, selection, connection,
// configuration); it is closed, the capture saved or deleted, when the session goes or at Close.
// Only a session that captures has a capture file.
//
// While the session lives, Ctrl-C, SIGTERM, SIGHUP and SIGPIPE (a closed terminal or pipe) do
// not end the process: they stop the command's loop, which then closes the adapter and saves or
// deletes the capture as asked. One that comes while the adapter is being opened or a request
// waits takes effect once that wait is over.
class AdapterSession {
public:
    enum class Capture { None, Wanted };
    AdapterSession(const CommandIo& io, std::string_view command, Capture capture = Capture::None);
    ~AdapterSession();
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    // Before Open: the view that prints the trace (it must outlive the session).
    void ShowTraceView(CliTraceView& view) { view.Show(m_document); }
    // False after printing why.
    bool Open();
    // Closes the document now; later calls and the destructor do nothing.
    void Close();
    // Closes the document and gives the command's exit status: status, or kExitFailure when a
    // failure was shown meanwhile (a message box of the document or the library) or trace
    // records could not be stored in the capture file.
    int End(int status);
    // A stop signal has come.
    bool Interrupted() const;

    connection::CTovikMonDoc& Document() { return m_document; }
    CliAdapterUi& Ui() { return m_ui; }
    // Prints "tovik COMMAND: text" on standard error.
    void Complain(std::string_view text) const;

private:
    class StopSignals;

    const CommandIo& m_io;
    std::string_view m_command;
    Capture m_capture;
    std::unique_ptr<StopSignals> m_signals;
    int m_shownBefore;
    CliAdapterUi m_ui;
    connection::CTovikMonDoc m_document;
    bool m_closed = false;
};

}  // namespace tovik::cli
