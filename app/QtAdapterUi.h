#pragma once
// What the adapter document asks of the windows, done with the program's dialogs and main frame.
// Leaving the adapter document's flag clears the trace text of the status bar: the trace it named
// has gone with its document.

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
    void SetTraceStatusText(std::string_view text) override;
    void SetAdapterDocOpen(bool open) override;
    void SetAdapterInUse(int index, bool inUse) override;

private:
    std::array<int, 8>& m_inUse;
};

}  // namespace tovik::app
