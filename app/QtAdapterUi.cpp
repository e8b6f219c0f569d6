#include "app/QtAdapterUi.h"

#include "app/AppStrings.h"
#include "app/CMainFrame.h"
#include "app/CSelectAdapterDlg.h"
#include "app/CStatusFrame.h"
#include "app/FileDialogs.h"
#include "app/InformationDialog.h"
#include "app/LongWorkDialog.h"
#include "app/MessageBoxes.h"
#include "app/QtText.h"

namespace tovik::app {

void QtAdapterUi::ShowMessage(std::string_view text)
{
    ShowMessageBox(&m_mainFrame, text);
}

void QtAdapterUi::ShowMessage(std::string_view text, std::string_view caption)
{
    ShowMessageBox(&m_mainFrame, text, caption);
}

bool QtAdapterUi::AskYesNo(std::string_view text)
{
    return AskYesNoBox(&m_mainFrame, text);
}

bool QtAdapterUi::AskYesNo(std::string_view text, std::string_view caption)
{
    return AskYesNoBox(&m_mainFrame, text, caption);
}

std::optional<int> QtAdapterUi::SelectAdapter(const std::vector<std::string>& names)
{
    CSelectAdapterDlg dialog(names, m_inUse, &m_mainFrame);
    return dialog.Choose();
}

std::optional<connection::SaveFileChoice> QtAdapterUi::AskSaveFile(const connection::SaveFileDialog& dialog)
{
    return app::AskSaveFile(&m_mainFrame, dialog);
}

void QtAdapterUi::RunLongWork(std::string_view label, const connection::LongWork& work)
{
    RunLongWorkWithProgress(&m_mainFrame, label, work);
}

connection::CardStatusWindow* QtAdapterUi::CreateCardStatusWindow(connection::CTovikMonDoc& document,
                                                                  std::string_view title)
{
    auto* frame = new CStatusFrame(m_mainFrame);
    if (!frame->Create(document, title)) {
        delete frame;
        return nullptr;
    }
    frame->CenterOverOwner();
    return frame;
}

void QtAdapterUi::ShowInformation(std::string_view caption, const connection::ConfigurationTexts& configuration)
{
    ShowInformationDialog(&m_mainFrame, caption, configuration);
}

void QtAdapterUi::SetTraceStatusText(std::string_view text)
{
    m_mainFrame.SetTraceStatusText(text);
}

void QtAdapterUi::SetAdapterDocOpen(bool open)
{
    m_mainFrame.m_bAdapterDocOpen = open ? 1 : 0;
    // A document came or went: commands that depend on it change state.
    m_mainFrame.ScheduleStateRefresh();
}

void QtAdapterUi::SetAdapterInUse(int index, bool inUse)
{
    if (index >= 0 && index < static_cast<int>(m_inUse.size()))
        m_inUse[static_cast<std::size_t>(index)] = inUse ? 1 : 0;
}

}  // namespace tovik::app
