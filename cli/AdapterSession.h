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
    void SetTraceStatusText(std::string_view text) override;
    void SetAdapterDocOpen(bool) override {}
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
    explicit CliTraceView(std::FILE* out) : m_out(out) {}

    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;
    int Printed() const { return m_printed; }

private:
    std::FILE* m_out;
    int m_printed = 0;
};

// One row of the trace list: the thirteen columns of a record.
std::string FormatListRow(const trace::CTraceBuffer& buffer, int index);

// The adapter document of one command, on the embedded simulated adapter unless the registry
// names another driver. Open opens it as the program does (registration, selection, connection,
// configuration); it is closed, the capture saved or deleted, when the session goes or at Close.
class AdapterSession {
public:
    AdapterSession(const CommandIo& io, std::string_view command);
    ~AdapterSession();
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    // Before Open: the view that prints the trace (it must outlive the session).
    void ShowTraceView(CliTraceView& view) { view.Show(m_document); }
    // False after printing why.
    bool Open();
    // Closes the document now; later calls and the destructor do nothing.
    void Close();

    connection::CTovikMonDoc& Document() { return m_document; }
    CliAdapterUi& Ui() { return m_ui; }
    // Prints "tovik COMMAND: text" on standard error.
    void Complain(std::string_view text) const;

private:
    const CommandIo& m_io;
    std::string_view m_command;
    CliAdapterUi m_ui;
    connection::CTovikMonDoc m_document;
    bool m_closed = false;
};

}  // namespace tovik::cli
