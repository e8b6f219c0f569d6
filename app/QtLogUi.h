#pragma once
// What the log document asks of the windows, done with the program's message boxes, its save
// dialog, a progress dialog over the loading, and the main frame's flag.

#include "connection/LogDocumentUi.h"

namespace tovik::app {

class CMainFrame;

class QtLogUi : public connection::LogDocumentUi {
public:
    explicit QtLogUi(CMainFrame& mainFrame) : m_mainFrame(mainFrame) {}

    void ShowMessage(std::string_view text) override;
    void ShowMessage(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<connection::SaveFileChoice> AskSaveFile(const connection::SaveFileDialog& dialog) override;
    void RunLongWork(std::string_view label, const connection::LongWork& work) override;
    bool IsAdapterDocOpen() const override;

private:
    CMainFrame& m_mainFrame;
};

}  // namespace tovik::app
