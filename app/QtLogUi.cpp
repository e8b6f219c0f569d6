#include "app/QtLogUi.h"

#include "app/CMainFrame.h"
#include "app/FileDialogs.h"
#include "app/LongWorkDialog.h"
#include "app/MessageBoxes.h"

namespace tovik::app {

void QtLogUi::ShowMessage(std::string_view text)
{
    ShowMessageBox(&m_mainFrame, text);
}

void QtLogUi::ShowMessage(std::string_view text, std::string_view caption)
{
    ShowMessageBox(&m_mainFrame, text, caption);
}

bool QtLogUi::AskYesNo(std::string_view text)
{
    return AskYesNoBox(&m_mainFrame, text);
}

bool QtLogUi::AskYesNo(std::string_view text, std::string_view caption)
{
    return AskYesNoBox(&m_mainFrame, text, caption);
}

std::optional<connection::SaveFileChoice> QtLogUi::AskSaveFile(const connection::SaveFileDialog& dialog)
{
    return app::AskSaveFile(&m_mainFrame, dialog);
}

void QtLogUi::RunLongWork(std::string_view label, const connection::LongWork& work)
{
    RunLongWorkWithProgress(&m_mainFrame, label, work);
}

bool QtLogUi::IsAdapterDocOpen() const
{
    return m_mainFrame.m_bAdapterDocOpen != 0;
}

}  // namespace tovik::app
