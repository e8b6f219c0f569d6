/*
 * Builds the menus, keys, tool bar and status bar around one MDI area and keeps them in step with
 * the document window in front. User actions reach CommandBinding, which asks for a route through
 * the current child frame, this frame and the application. Window activation, child frame signals
 * and opening menus lead to RefreshStates, which picks the menu, the trace text, the command
 * states and the lock indicators from CurrentFrame. LoadFrame must succeed before a refresh runs,
 * because the panes and bars are null until then.
 */
#include "app/CMainFrame.h"

#include "app/AppStrings.h"
#include "app/ElidedLabel.h"
#include "app/MessageBoxes.h"
#include "app/QtText.h"
#include "app/MenuTables.h"
#include "docview/DocTemplate.h"
#include "docview/Document.h"
#include "views/MdiChildFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

namespace tovik::app {
namespace {

using namespace docview;

constexpr QSize kToolBarButtonSize(16, 15);
constexpr QSize kInitialSize(1024, 720);

}  // namespace

CMainFrame::CMainFrame(CommandTarget& application)
    : m_mdiArea(new QMdiArea(this)),
      m_commands(new CommandBinding(this,
                                    [this] {
                                        // The route is worked out when the binding asks for it, so
                                        // it follows the window current at that moment.
                                        // m_application is initialised after m_commands, so this
                                        // must not be called while the binding is being
                                        // constructed.
                                        return CommandRoute::ForActiveFrame(CurrentFrame(), this, &m_application);
                                    })),
      m_application(application)
{
    setWindowTitle(Latin1(kMainFrameTitle));
    setCentralWidget(m_mdiArea);
    resize(kInitialSize);
    RegisterCommands();
}

CMainFrame::~CMainFrame()
{
    // The document windows go now, while the frame is whole, and tell it nothing on their way.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        disconnect(window, nullptr, this, nullptr);
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // Left to Qt, the area would be deleted as a child in the base class destructor, after this
    // class's maps and lists are already gone.
    delete m_mdiArea;
}

// When the tool bar fails, the status bar is not tried and its panes stay null, so the frame must
// not be used after false.
bool CMainFrame::LoadFrame()
{
    for (CommandId id : AllCommands())
        m_commands->Action(id);
    CreateMenus();
    CreateAccelerators();
    if (!CreateToolBar() || !CreateStatusBar())
        return false;
    // Connected only now because RefreshStates uses the status bar panes.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { RefreshStates(); });
    // m_menuId starts at 0, so 128 counts as a change and is installed. CreateMenus must have run,
    // since ShowMenu ignores an id without popups.
    ShowMenu(kMainResource);
    RefreshStates();
    return true;
}

void CMainFrame::RegisterCommands()
{
    // The toggle uses isHidden rather than isVisible, because a bar that is not hidden still
    // reports itself invisible while the main window is not shown.
    AddCommandHandler(kCmdViewToolbar, [this] { m_wndToolBar->setVisible(m_wndToolBar->isHidden()); });
    AddUpdateHandler(kCmdViewToolbar, [this](CommandUpdate& state) { state.SetCheck(!m_wndToolBar->isHidden()); });
    AddCommandHandler(kCmdViewStatusBar, [this] { m_wndStatusBar->setVisible(m_wndStatusBar->isHidden()); });
    AddUpdateHandler(kCmdViewStatusBar,
                     [this](CommandUpdate& state) { state.SetCheck(!m_wndStatusBar->isHidden()); });

    AddCommandHandler(kCmdCardStatistics, [this] { OnCardStatistics(); });
    AddUpdateHandler(kCmdCardStatistics, [this](CommandUpdate& state) { state.SetCheck(m_bStatsShown != 0); });

    AddCommandHandler(kCmdWindowNew, [this] { OnWindowNew(); });
    AddUpdateHandler(kCmdWindowNew, [this](CommandUpdate& state) {
        Frame* frame = CurrentFrame();
        Document* document = frame ? frame->GetActiveDocument() : nullptr;
        state.Enable(document && document->GetDocTemplate());
    });
    AddCommandHandler(kCmdWindowCascade, [this] { m_mdiArea->cascadeSubWindows(); });
    AddCommandHandler(kCmdWindowTile, [this] { m_mdiArea->tileSubWindows(); });
    AddCommandHandler(kCmdWindowArrange, [this] { ArrangeIcons(); });
}

void CMainFrame::CreateMenus()
{
    // The popups of all three menus are built once and owned by the frame, so they survive being
    // taken off the menu bar. Items with the same id share one action across them.
    for (unsigned menuId : {kMainResource, kAdapterResource, kLogResource}) {
        std::vector<QMenu*>& popups = m_menus[menuId];
        for (const PopupMenu& popup : MenuPopups(menuId)) {
            auto* menu = new QMenu(Latin1(popup.title), this);
            for (const MenuItem& item : popup.items) {
                if (item.id == 0)
                    menu->addSeparator();
                else
                    menu->addAction(m_commands->Action(item.id));
            }
            // States are brought up to date just before the items are seen, since they may have
            // changed without any window being activated.
            connect(menu, &QMenu::aboutToShow, this, [this] { RefreshStates(); });
            connect(menu, &QMenu::aboutToHide, this, [this] { ShowMessagePane(QString()); });
            popups.push_back(menu);
        }
    }
}

void CMainFrame::CreateAccelerators()
{
    // Keys call the command the way its item would, with the state of the moment; they are not
    // the actions' own shortcuts, so that the items show the key texts of their menu and no other.
    for (const Accelerator& accelerator : MainAccelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(Latin1(accelerator.key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        const CommandId id = accelerator.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { m_commands->Execute(id); });
    }
}

bool CMainFrame::CreateToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar128"));
    m_wndToolBar->setIconSize(kToolBarButtonSize);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setMovable(true);
    for (CommandId id : ToolBarButtons()) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = m_commands->Action(id);
        const QIcon icon(Latin1(ToolBarIcon(id)));
        if (icon.isNull())
            return false;
        // The icon is set on the shared action, so it belongs to the command's menu items as well.
        action->setIcon(icon);
        m_wndToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    m_wndStatusBar->setSizeGripEnabled(true);
    m_messagePane = new QLabel(Latin1(kIdleMessage), m_wndStatusBar);
    m_wndStatusBar->addWidget(m_messagePane, 1);
    // As wide as its text where there is room; cut in the middle where there is not.
    m_traceStatusPane = new ElidedLabel(m_wndStatusBar);
    m_wndStatusBar->addPermanentWidget(m_traceStatusPane);
    for (const IndicatorText& indicator : kIndicatorTexts) {
        auto* pane = new QLabel(m_wndStatusBar);
        // The width is reserved for the text even while the pane is blank, so the bar does not
        // shift when a lock key changes. A text 24 pixels wide gives a pane of at least 32.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(Latin1(indicator.text)) + 8);
        pane->setAlignment(Qt::AlignCenter);
        m_wndStatusBar->addPermanentWidget(pane);
        m_indicatorPanes.emplace_back(indicator.id, pane);
    }
    setStatusBar(m_wndStatusBar);
    return true;
}

void CMainFrame::AddChildFrame(views::MdiChildFrame* frame, unsigned resourceId)
{
    // The id must be set before the window joins the area, because a refresh set off by its
    // activation reads it to choose the menu.
    frame->SetResourceId(resourceId);
    frame->setWindowIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(resourceId)));
    m_mdiArea->addSubWindow(frame);
    // The refresh is deferred because at this signal the window is already partly destroyed and
    // must not be examined.
    connect(frame, &QObject::destroyed, this, [this] { ScheduleStateRefresh(); });
    connect(frame, &views::MdiChildFrame::activeViewChanged, this, [this] { ScheduleStateRefresh(); });
}

views::MdiChildFrame* CMainFrame::CurrentFrame() const
{
    auto* frame = dynamic_cast<views::MdiChildFrame*>(m_mdiArea->currentSubWindow());
    // A frame on its way out counts as none, so no command is routed to it and the main menu
    // returns.
    if (!frame || frame->IsGoing())
        return nullptr;
    return frame;
}

// Several requests before the event loop runs end in one refresh.
void CMainFrame::ScheduleStateRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] { RefreshStates(); });
}

void CMainFrame::RefreshStates()
{
    // Cleared first, so that a request made during this refresh schedules another one instead of
    // being lost.
    m_refreshScheduled = false;
    unsigned menuId = kMainResource;
    if (views::MdiChildFrame* frame = CurrentFrame())
        menuId = frame->ResourceId();
    ShowMenu(menuId);
    ShowCurrentTraceStatus();
    m_commands->RefreshStates();
    const CommandRoute route = m_commands->Route();
    for (const auto& [id, pane] : m_indicatorPanes) {
        // The search cannot fail: the panes were created from this same table.
        const auto* indicator = std::find_if(std::begin(kIndicatorTexts), std::end(kIndicatorTexts),
                                             [id = id](const IndicatorText& text) { return text.id == id; });
        pane->setText(route.Update(id).IsEnabled() ? Latin1(indicator->text) : QString());
    }
}

void CMainFrame::ShowMenu(unsigned menuId)
{
    // Leaving early when nothing changes keeps the menu bar from being rebuilt on each refresh,
    // including the one run while a popup is opening.
    if (menuId == m_menuId || !m_menus.contains(menuId))
        return;
    m_menuId = menuId;
    menuBar()->clear();
    for (QMenu* menu : m_menus[menuId])
        menuBar()->addMenu(menu);
    // One action per command: it carries the text of the menu in force.
    for (const PopupMenu& popup : MenuPopups(menuId))
        for (const MenuItem& item : popup.items)
            if (item.id != 0)
                m_commands->Action(item.id)->setText(Latin1(item.text));
}

QList<QMenu*> CMainFrame::MenuBarPopups() const
{
    QList<QMenu*> popups;
    for (QAction* action : menuBar()->actions())
        if (QMenu* menu = action->menu())
            popups.push_back(menu);
    return popups;
}

// The document's address serves only as a key. An empty text removes the entry; one left behind
// after its document is gone could be found by a later document at the same address.
void CMainFrame::SetTraceStatusText(const Document& document, std::string_view text)
{
    if (text.empty())
        m_traceStatusTexts.erase(&document);
    else
        m_traceStatusTexts[&document] = Latin1(text);
    ShowCurrentTraceStatus();
}

void CMainFrame::ShowCurrentTraceStatus()
{
    Frame* frame = CurrentFrame();
    const Document* document = frame ? frame->GetActiveDocument() : nullptr;
    // Without a current document the key is null, which is never stored, so the pane goes blank.
    const auto known = m_traceStatusTexts.find(document);
    const QString text = known != m_traceStatusTexts.end() ? known->second : QString();
    if (text == m_traceStatusPane->Text())
        return;
    m_traceStatusPane->SetText(text);
    // Painted at once, so the text appears even if the caller keeps the event loop waiting.
    m_traceStatusPane->repaint();
}

QString CMainFrame::TraceStatusText() const
{
    return m_traceStatusPane->Text();
}

QString CMainFrame::MessageText() const
{
    return m_messagePane->text();
}

void CMainFrame::ShowMessagePane(const QString& text)
{
    m_messagePane->setText(text.isEmpty() ? Latin1(kIdleMessage) : text);
}

bool CMainFrame::event(QEvent* event)
{
    // The base class would show the tip as a temporary message over the message pane. Here it goes
    // into the pane itself, and an empty tip brings back the idle text.
    if (event->type() == QEvent::StatusTip) {
        ShowMessagePane(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The callback returns nothing, so it cannot stop the close.
    if (m_closeAllDocuments)
        m_closeAllDocuments();
    QMainWindow::closeEvent(event);
}

void CMainFrame::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // The modal dialog is raised last so that it ends up above the main window, which it blocks.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void CMainFrame::OnWindowNew()
{
    Frame* current = CurrentFrame();
    Document* document = current ? current->GetActiveDocument() : nullptr;
    DocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    // Checked again here, although the update handler disables the command under the same
    // condition.
    if (!docTemplate)
        return;
    if (Frame* frame = docTemplate->CreateNewFrame(*document))
        docTemplate->InitialUpdateFrame(*frame, *document);
}

void CMainFrame::OnCardStatistics()
{
    // The pointer may already be null when the window has gone by itself; the flag is cleared in
    // either case.
    if (m_bStatsShown) {
        // Through the window's own close routine: the last window of its document closes it.
        if (m_pStatsFrame)
            m_pStatsFrame->close();
        m_bStatsShown = 0;
        return;
    }
    Frame* current = CurrentFrame();
    Document* document = current ? current->GetActiveDocument() : nullptr;
    Frame* frame = document && m_pStatsTemplate ? m_pStatsTemplate->CreateNewFrame(*document) : nullptr;
    if (!frame) {
        ShowMessageBox(this, kCommandFailed);
        return;
    }
    // Stored before the initial update, so that code running during it can already reach the
    // window.
    m_pStatsFrame = dynamic_cast<QMdiSubWindow*>(frame);
    m_pStatsTemplate->InitialUpdateFrame(*frame, *document);
}

void CMainFrame::ArrangeIcons()
{
    // Minimised windows in a row along the bottom of the area, left to right.
    int x = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        if (!window->isMinimized() || !window->isVisible())
            continue;
        // In an area 600 high, two minimised windows of 160 by 30 land at (0, 570) and (160, 570).
        // The row does not wrap at the right edge.
        window->move(x, bottom - window->height());
        x += window->width();
    }
}

}  // namespace tovik::app
