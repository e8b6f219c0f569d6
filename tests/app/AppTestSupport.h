#pragma once
// The program as it starts, offscreen: CTovikMonApp with an instance name of its own, capture
// files in a directory of the test's, and the simulated adapter at full speed. Modal boxes and
// dialogs that come up while the test waits are answered by a ModalAnswerer.

#include "app/CMainFrame.h"
#include "app/CTovikMonApp.h"
#include "driver/FennTavDriver.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/support/TempDir.h"

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

class QAction;
class QDialog;
class QMenu;

namespace tovik::views {
class MdiChildFrame;
}

namespace tovik::test {

// An instance name no other test run uses.
QString UniqueInstanceName(const char* purpose);

// Answers the modal windows that come up: message boxes with the next scripted button (No once
// the script runs out), any other dialog with the next scripted handler (rejected once they run
// out). Records the texts of the boxes.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer();

    std::deque<QMessageBox::StandardButton> buttons;
    std::deque<std::function<void(QDialog&)>> dialogs;
    std::vector<QString> boxTexts;
    int dialogsSeen = 0;
    // How long a message box stays open before it is answered (its event loop runs meanwhile).
    int boxDelayMs = 0;

private:
    void Poll();
    QTimer m_timer;
};

// What a file dialog showed when it came up.
struct SeenDialog {
    QString fileName;
    QString filter;
    QString directory;
};

// Fills the real file dialog as a user does (the filter chosen in its combo box unless empty, the
// name typed into its name field) and presses its Save or Open button.
std::function<void(QDialog&)> TypeIntoFileDialog(const QString& name, const QString& filter,
                                                 std::vector<SeenDialog>* seen = nullptr);

// The rows of a trace window: sequence, kind and message of each; none for another window.
std::vector<std::string> TraceRows(views::MdiChildFrame* frame);

class AppFixture : public ::testing::Test {
protected:
    // The simulated adapter with the calls scenario, on a registry with two terminals, unless the
    // test gives its own; capture files in captureDir unless the test names another folder.
    explicit AppFixture(driver::DriverConfig config = FastConfig(driver::ScenarioKind::Calls),
                        const std::string& registry = RegistryWithLine(TwoTerminalValues()),
                        const std::filesystem::path& captureDirectory = {});
    ~AppFixture() override;

    app::CTovikMonApp& App() { return *m_app; }
    app::CMainFrame& Main() { return *m_app->MainFrame(); }
    driver::FennTavDriver& Driver() { return *m_driver.driver; }
    // The opcodes of the line messages the program has sent to the driver so far.
    std::vector<std::uint32_t> SentOpcodes();
    QAction* Action(docview::CommandId id) { return Main().Commands().Action(id); }
    // Chooses the item as the user would: from its menu of the menu bar in force, once the
    // menu has refreshed its states.
    void ChooseMenuItem(const QString& menuTitle, docview::CommandId id);
    QMenu* MenuBarMenu(const QString& title) const;
    // Opens an adapter with File > Open Adapter; its trace window's document, or null.
    connection::CTovikMonDoc* OpenAdapterFromMenu();

    ModalAnswerer answerer;
    TempDir captureDir;

private:
    driver::InstalledDriver m_driver;
    std::unique_ptr<app::CTovikMonApp> m_app;
};

}  // namespace tovik::test
