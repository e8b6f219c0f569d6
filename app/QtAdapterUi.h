#pragma once
// What the adapter document asks of the windows, done with the program's dialogs and main frame.
// Each document's trace text is its own: a document that goes takes only its text from the status
// bar, and the main frame's adapter-document flag stays set while another one is open.

#include "app/QtDocumentUi.h"

#include <array>

namespace tovik::app {

class CMainFrame;

class QtAdapterUi : public QtDocumentUi<connection::AdapterDocumentUi> {
public:
    // inUse: the application's adapter in-use flags.
    QtAdapterUi(CMainFrame& mainFrame, std::array<int, 8>& inUse) : QtDocumentUi(mainFrame), m_inUse(inUse) {}

    std::optional<int> SelectAdapter(const std::vector<std::string>& names) override;
    connection::CardStatusWindow* CreateCardStatusWindow(connection::CTovikMonDoc& document,
                                                         std::string_view title) override;
    void ShowInformation(std::string_view caption, const connection::ConfigurationTexts& configuration) override;
    void SetTraceStatusText(const connection::CTovikMonDoc& document, std::string_view text) override;
    void SetAdapterDocOpen(const connection::CTovikMonDoc& document, bool open) override;
    void SetAdapterInUse(int index, bool inUse) override;

private:
    std::array<int, 8>& m_inUse;
    int m_openDocuments = 0;
};

}  // namespace tovik::app
