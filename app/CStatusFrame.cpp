/*
 * Makes, places and closes the card status window. Create reads the status straight into the
 * strings of the sheet's pages and then sizes the window to the result; CenterOverOwner shows it.
 * There are two ways out: closeEvent hides the window and cuts its tie to the document, while
 * DestroyWindow also has it deleted. m_pDoc is null once either has run.
 */
#include "app/CStatusFrame.h"

#include "app/CMainFrame.h"
#include "app/CStatusSheet.h"
#include "app/MessageBoxes.h"
#include "app/QtText.h"
#include "connection/CTovikMonDoc.h"

#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tovik::app {
namespace {

constexpr std::string_view kCardNotResponding = "The card is not responding.";  // 32789
// The status request's texts hold at least this many characters.
constexpr std::size_t kStatusTextReserve = 100;

}  // namespace

// CustomizeWindowHint drops the default decorations, which leaves just the title and the close
// box.
CStatusFrame::CStatusFrame(CMainFrame& mainFrame)
    : QWidget(&mainFrame, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_mainFrame(mainFrame)
{
    setObjectName(QStringLiteral("cardStatusFrame"));
}

bool CStatusFrame::Create(connection::CTovikMonDoc& document, std::string_view title)
{
    m_pDoc = &document;
    setWindowTitle(Latin1(title));
    m_pSheet = new CStatusSheet(this);

    CLinePage& line = m_pSheet->m_linePage;
    CLinkPage& link1 = m_pSheet->m_link1Page;
    CLinkPage& link2 = m_pSheet->m_link2Page;
    // The request writes through these pointers into the pages' own strings, so nothing has to be
    // copied afterwards.
    connection::CardStatusTexts texts{&line.m_strLineStatus,    &line.m_strReceivingSignal, &line.m_strTransmittingSignal,
                                      &link1.m_strLayer2State,  &link1.m_strLayer3State,    &link2.m_strLayer2State,
                                      &link2.m_strLayer3State};
    for (std::string* text : {texts.lineStatus, texts.receiveSignal, texts.transmitSignal, texts.link1Layer2,
                              texts.link1Layer3, texts.link2Layer2, texts.link2Layer3})
        text->reserve(kStatusTextReserve);
    std::string failure;
    document.GetCardStatus(failure, 2, texts);
    // The failure text serves only as a sign; the user sees the fixed message instead.
    if (!failure.empty())
        ShowMessageBox(&m_mainFrame, kCardNotResponding);
    m_pSheet->UpdateData();

    // The window is exactly the sheet.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pSheet);
    // Taken after the labels have their texts, since the size hint depends on them.
    setFixedSize(sizeHint());
    return true;
}

void CStatusFrame::CenterOverOwner()
{
    QRect placed(QPoint(), size());
    placed.moveCenter(m_mainFrame.frameGeometry().center());
    if (const QScreen* screen = m_mainFrame.screen()) {
        const QRect work = screen->availableGeometry();
        // The inner min keeps the right edge on the screen and the outer max, applied last,
        // favours the left edge. With work from 0 to 1919, a window 400 wide at 1700 moves to
        // 1519; one 2000 wide gets -81, then 0.
        placed.moveLeft(std::max(work.left(), std::min(placed.left(), work.right() - placed.width())));
        placed.moveTop(std::max(work.top(), std::min(placed.top(), work.bottom() - placed.height())));
    }
    move(placed.topLeft());
    show();
}

void CStatusFrame::DestroyWindow()
{
    // A second call must not dispatch the command again.
    if (m_destroyed)
        return;
    m_destroyed = true;
    hide();
    m_pDoc = nullptr;
    // As the window goes, the current document learns that it no longer shows one.
    m_mainFrame.Commands().Route().Dispatch(docview::ID_CARD_STATUS_CLOSED);
    m_mainFrame.ScheduleStateRefresh();
    // Deferred, so that callers still on the stack do not return into a deleted window.
    deleteLater();
}

void CStatusFrame::closeEvent(QCloseEvent* event)
{
    // Hidden, not destroyed: it goes with the main window, or when its document destroys it.
    hide();
    // Null before Create and after an earlier close, so the document is told once.
    if (m_pDoc)
        m_pDoc->OnCardStatusClosed();
    // A hidden window never shows again and leaves its document alone.
    m_pDoc = nullptr;
    m_mainFrame.ScheduleStateRefresh();
    event->accept();
}

void CStatusFrame::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_pSheet)
        m_pSheet->setFocus();
}

}  // namespace tovik::app
