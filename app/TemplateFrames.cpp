/*
 * Builds a document's frame through the function given at construction and adds it to the main
 * frame under the template's resource id. Messages and recent files go to the main frame and list
 * it was given by reference.
 */
#include "app/TemplateFrames.h"

#include "app/CMainFrame.h"
#include "app/MessageBoxes.h"
#include "app/RecentFileList.h"
#include "views/MdiChildFrame.h"

namespace tovik::app {

TemplateFrames::TemplateFrames(CMainFrame& mainFrame, RecentFileList& recentFiles, unsigned resourceId,
                               MakeFrame makeFrame)
    : m_mainFrame(mainFrame), m_recentFiles(recentFiles), m_resourceId(resourceId), m_makeFrame(std::move(makeFrame))
{
}

docview::Frame* TemplateFrames::CreateFrame(docview::Document& document)
{
    QMdiSubWindow* window = m_makeFrame ? m_makeFrame(document) : nullptr;
    auto* frame = dynamic_cast<views::MdiChildFrame*>(window);
    // Catches both a null window and one that is not an MdiChildFrame; the delete does nothing for
    // the first and frees the second.
    if (!frame) {
        delete window;
        return nullptr;
    }
    m_mainFrame.AddChildFrame(frame, m_resourceId);
    return frame;
}

void TemplateFrames::ShowMessage(std::string_view text)
{
    ShowMessageBox(&m_mainFrame, text);
}

void TemplateFrames::AddToRecentFileList(const std::string& path)
{
    // The path's bytes are decoded in the local 8-bit encoding, not as Latin-1 like the texts in
    // QtText.h.
    m_recentFiles.Add(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace tovik::app
