#pragma once
// What the adapter document asks of the windows, done with the program's dialogs and main frame.

#include "connection/AdapterDocumentUi.h"

#include <array>

namespace tovik::app {

class CMainFrame;

class QtAdapterUi : public connection::AdapterDocumentUi {
public:
    // inUse: the application's adapter in-use flags.
    QtAdapterUi(CMainFrame& mainFrame, std::array<int, 8>& inUse) : m_mainFrame(mainFrame), m_inUse(inUse) {}

    void ShowMessage(std::string_view text) override;
    void ShowMessage(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;

    std::optional<int> SelectAdapter(const std::vector<std::string>& names) override;
    std::optional<connection::SaveFileChoice> AskSaveFile(const connection::SaveFileDialog& dialog) override;
    void RunLongWork(std::string_view label, const connection::LongWork& work) override;
    connection::CardStatusWindow* CreateCardStatusWindow(connection::CTovikMonDoc& document,
                                                         std::string_view title) override;
    void ShowInformation(std::string_view caption, const connection::ConfigurationTexts& configuration) override;
    void SetTraceStatusText(std::string_view text) override;
    void SetAdapterDocOpen(bool open) override;
    void SetAdapterInUse(int index, bool inUse) override;

private:
    CMainFrame& m_mainFrame;
    std::array<int, 8>& m_inUse;
};

}  // namespace tovik::app
