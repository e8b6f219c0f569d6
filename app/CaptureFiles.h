#pragma once
// Wireshark's capture files in the program: a trace or log window's records exported as a pcap
// capture, and a pcap or pcapng capture opened as a log document through a temporary trace log
// that goes when the document does.

#include "connection/CTovikLogDoc.h"

#include <optional>
#include <string>

class QWidget;

namespace tovik::docview {
class Document;
}

namespace tovik::app {

// Export to pcap: the save dialog, then the document's log (a log window's file, an adapter
// window's capture file) exported; a message box gives the packets written and the records left
// out, or why nothing was written. Cancel does nothing.
void ExportDocumentToPcap(QWidget* parent, docview::Document& document);

// True when the file begins with a pcap (either byte order, micro- or nanoseconds) or a pcapng
// magic number.
bool IsCaptureFile(const std::string& path);

// The capture imported into a new temporary trace log (frames of a LAPD capture without sides
// are taken as the adapter's, the user side); its path, or nothing after a message box saying
// why. The import's notes on packets left out come in one message box.
std::optional<std::string> ImportCaptureForOpening(QWidget* parent, const std::string& capturePath);

// A log document that may own the temporary log it was opened from and removes that file when it
// goes (a Save has moved it away by then, and then there is nothing to remove).
class CCaptureLogDoc : public connection::CTovikLogDoc {
public:
    using CTovikLogDoc::CTovikLogDoc;
    ~CCaptureLogDoc() override;

    void OwnTemporaryLog(std::string path) { m_temporaryLog = std::move(path); }

private:
    std::string m_temporaryLog;
};

}  // namespace tovik::app
