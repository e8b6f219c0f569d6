/*
 * Passes an adapter document's requests on to dialogs and the main frame, keeping a count of open
 * documents and writing the application's in-use flags, which the adapter choice dialog is given.
 */
#include "app/QtAdapterUi.h"

#include "app/AppStrings.h"
#include "app/CMainFrame.h"
#include "app/CSelectAdapterDlg.h"
#include "app/CStatusFrame.h"
#include "app/InformationDialog.h"
#include "connection/CTovikMonDoc.h"

namespace tovik::app {

std::optional<int> QtAdapterUi::SelectAdapter(const std::vector<std::string>& names)
{
    CSelectAdapterDlg dialog(names, m_inUse, &m_mainFrame);
    return dialog.Choose();
}

connection::CardStatusWindow* QtAdapterUi::CreateCardStatusWindow(connection::CTovikMonDoc& document,
                                                                  std::string_view title)
{
    auto* frame = new CStatusFrame(m_mainFrame);
    if (!frame->Create(document, title)) {
        // The caller never gets this frame, so it has to be freed here.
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

void QtAdapterUi::SetTraceStatusText(const connection::CTovikMonDoc& document, std::string_view text)
{
    m_mainFrame.SetTraceStatusText(document, text);
}

// Calls must pair up, one open and one close per document: two opens and one close leave the count
// at 1 and the flag set.
void QtAdapterUi::SetAdapterDocOpen(const connection::CTovikMonDoc& document, bool open)
{
    // The flag stays set while any adapter document is open.
    m_openDocuments += open ? 1 : -1;
    m_mainFrame.m_bAdapterDocOpen = m_openDocuments > 0 ? 1 : 0;
    if (!open)
        m_mainFrame.SetTraceStatusText(document, {});
    // A document came or went: commands that depend on it change state.
    m_mainFrame.ScheduleStateRefresh();
}

void QtAdapterUi::SetAdapterInUse(int index, bool inUse)
{
    // An index outside 0 to 7 is ignored; testing for negatives before the cast keeps -1 from
    // becoming a huge position.
    if (index >= 0 && index < static_cast<int>(m_inUse.size()))
        m_inUse[static_cast<std::size_t>(index)] = inUse ? 1 : 0;
}

}  // namespace tovik::app
