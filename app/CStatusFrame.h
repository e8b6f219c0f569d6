#pragma once
// The card status window: a small floating tool window owned by the main window, captioned
// "Card Status", holding the status sheet. Its texts are read once, while it is made; it has no
// timer and is never refreshed.
//
// The close box only hides it and tells its document that it is no longer shown; a hidden window
// lives on until the main window goes. DestroyWindow (the Card Status command again, or the
// document closing) tells the main window's current document at once (ID_CARD_STATUS_CLOSED) and
// deletes the window once control is back in the event loop.

#include "connection/AdapterDocumentUi.h"

#include <QWidget>

#include <string_view>

namespace tovik::connection {
class CTovikMonDoc;
}

namespace tovik::app {

class CMainFrame;
class CStatusSheet;

class CStatusFrame : public QWidget, public connection::CardStatusWindow {
    Q_OBJECT

public:
    explicit CStatusFrame(CMainFrame& mainFrame);

    // Reads the card status of document into a new sheet and sizes the window to it; the message
    // "The card is not responding." when a request failed. The window is not shown yet.
    bool Create(connection::CTovikMonDoc& document, std::string_view title);
    // Over the main window, kept on its screen, and shown.
    void CenterOverOwner();

    // connection::CardStatusWindow
    void DestroyWindow() override;

    CStatusSheet* Sheet() const { return m_pSheet; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CMainFrame& m_mainFrame;
    connection::CTovikMonDoc* m_pDoc = nullptr;
    CStatusSheet* m_pSheet = nullptr;
    bool m_destroyed = false;
};

}  // namespace tovik::app
