#pragma once
// The windows of one document template: a frame of the template's kind with its views, added to
// the main frame's MDI area, plus the platform's message box and the recent-file list.

#include "docview/DocTemplate.h"

#include <functional>

class QMdiSubWindow;

namespace tovik::app {

class CMainFrame;
class RecentFileList;

class TemplateFrames : public docview::FrameFactory {
public:
    // makeFrame builds the frame and its views for a document; null when it cannot.
    using MakeFrame = std::function<QMdiSubWindow*(docview::Document&)>;

    TemplateFrames(CMainFrame& mainFrame, RecentFileList& recentFiles, unsigned resourceId, MakeFrame makeFrame);

    docview::Frame* CreateFrame(docview::Document& document) override;
    void ShowMessage(std::string_view text) override;
    void AddToRecentFileList(const std::string& path) override;

private:
    CMainFrame& m_mainFrame;
    RecentFileList& m_recentFiles;
    unsigned m_resourceId;
    MakeFrame m_makeFrame;
};

}  // namespace tovik::app
