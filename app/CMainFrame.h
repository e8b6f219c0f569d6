#pragma once
// The program's one top-level window: an MDI frame with the menus of the three window kinds, the
// tool bar and a status bar whose second pane shows what the trace reads from. Every command of
// its menus, keys and buttons goes through one CommandBinding along the route of the current
// document window (QMdiArea::currentSubWindow(): the active one is null while another top-level
// window has the focus).
//
// Closing it closes every document first, from the close event, so that no closing sequence runs
// while Qt destroys the windows.

#include "app/CommandBinding.h"
#include "docview/Commands.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <string_view>
#include <vector>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace tovik::docview {
class DocTemplate;
class Document;
class Frame;
}
namespace tovik::views {
class MdiChildFrame;
}

namespace tovik::app {

class ElidedLabel;

class CMainFrame : public QMainWindow, public docview::CommandTarget {
    Q_OBJECT

public:
    // application: the last target of every route.
    explicit CMainFrame(docview::CommandTarget& application);
    ~CMainFrame() override;

    // The frame's creation: menus, tool bar, status bar. False when a part cannot be made.
    bool LoadFrame();
    // Run by the close event before the frame goes: closes every document.
    void SetCloseAllDocuments(std::function<void()> closeAll) { m_closeAllDocuments = std::move(closeAll); }

    // A document window of the template with resourceId (its menu): added to the MDI area.
    void AddChildFrame(views::MdiChildFrame* frame, unsigned resourceId);
    QMdiArea* MdiArea() const { return m_mdiArea; }
    // The current document window, or null (none, or one on its way out).
    views::MdiChildFrame* CurrentFrame() const;
    // The menu in force: that of the current window's template, or 128.
    unsigned CurrentMenuId() const { return m_menuId; }
    CommandBinding& Commands() const { return *m_commands; }
    // Refresh of every command state (and the menu in force) once control is back in the loop.
    void ScheduleStateRefresh();
    void RefreshStates();

    // Status bar pane 1: each document's trace text (empty: none), that of the current window's
    // document shown (whole, or cut in the middle where the bar has too little room, with the
    // whole text as its tooltip), repainted at once.
    void SetTraceStatusText(const docview::Document& document, std::string_view text);
    QString TraceStatusText() const;
    ElidedLabel* TraceStatusPane() const { return m_traceStatusPane; }
    // Status bar pane 0.
    QString MessageText() const;
    QStatusBar* StatusBar() const { return m_wndStatusBar; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    // The popups of the menu bar in force.
    QList<QMenu*> MenuBarPopups() const;

    // A later copy of the program asked for this one: restored if minimised, brought to the front
    // with its active modal dialog.
    void BringToFront();

    // The template whose windows show the statistics form of an adapter document.
    void SetStatisticsTemplate(docview::DocTemplate* statsTemplate) { m_pStatsTemplate = statsTemplate; }
    // Card Statistics: closes the program's one statistics window, or opens one on the current
    // window's document ("Command failed." when there is none).
    void OnCardStatistics();

    // The application's flags that other windows read. The statistics form sets and clears
    // m_bStatsShown; its window may go by its own close box, hence the guarded pointer.
    int m_bStatsShown = 0;
    int m_bAdapterDocOpen = 0;
    QPointer<QMdiSubWindow> m_pStatsFrame;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RegisterCommands();
    void CreateMenus();
    void CreateAccelerators();
    bool CreateToolBar();
    bool CreateStatusBar();
    void ShowMenu(unsigned menuId);
    void ShowMessagePane(const QString& text);
    void ShowCurrentTraceStatus();
    void OnWindowNew();
    void ArrangeIcons();

    QMdiArea* m_mdiArea;
    CommandBinding* m_commands;
    docview::CommandTarget& m_application;
    std::function<void()> m_closeAllDocuments;
    docview::DocTemplate* m_pStatsTemplate = nullptr;
    std::map<unsigned, std::vector<QMenu*>> m_menus;
    unsigned m_menuId = 0;
    bool m_refreshScheduled = false;

    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    ElidedLabel* m_traceStatusPane = nullptr;
    std::map<const docview::Document*, QString> m_traceStatusTexts;
    std::vector<std::pair<docview::CommandId, QLabel*>> m_indicatorPanes;
};

}  // namespace tovik::app
