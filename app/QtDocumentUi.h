#pragma once
// What every document asks of the windows (connection::DocumentUi), done once for the adapter and
// the log document: the program's message boxes and questions, its save dialog and a progress
// dialog over long work, all over the main frame. Interface is the document's own UI interface;
// the derived UI adds what only that document needs.

#include "connection/AdapterDocumentUi.h"
#include "connection/LogDocumentUi.h"

namespace tovik::app {

class CMainFrame;

template <class Interface>
class QtDocumentUi : public Interface {
public:
    explicit QtDocumentUi(CMainFrame& mainFrame) : m_mainFrame(mainFrame) {}

    void ShowMessage(std::string_view text) override;
    void ShowMessage(std::string_view text, std::string_view caption) override;
    bool AskYesNo(std::string_view text) override;
    bool AskYesNo(std::string_view text, std::string_view caption) override;
    std::optional<connection::SaveFileChoice> AskSaveFile(const connection::SaveFileDialog& dialog) override;
    void RunLongWork(std::string_view label, const connection::LongWork& work) override;

protected:
    CMainFrame& m_mainFrame;
};

extern template class QtDocumentUi<connection::AdapterDocumentUi>;
extern template class QtDocumentUi<connection::LogDocumentUi>;

}  // namespace tovik::app
