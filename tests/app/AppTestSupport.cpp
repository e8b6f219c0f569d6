/*
 * Drives the real program from inside its own tests. AppFixture brings up registry, simulated
 * driver and application in that order, and its menu helpers trigger the same actions a user
 * would. A command that opens a modal window blocks in that window's event loop, where the timer
 * of ModalAnswerer keeps firing and answers from the scripted queues. Answers therefore have to be
 * queued before the command is chosen. TypeIntoFileDialog builds one such queued answer, while
 * TraceRows and SentOpcodes turn the outcome into plain values for comparison.
 */
#include "tests/app/AppTestSupport.h"

#include "connection/CTovikMonDoc.h"
#include "platform/ByteOrder.h"
#include "platform/Registry.h"
#include "protocol/TavProtocol.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CTovikMonListView.h"
#include "views/CTraceChildFrame.h"
#include "views/MdiChildFrame.h"
#include "views/TraceListModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <unistd.h>

namespace tovik::test {

// The process id keeps parallel test processes apart: "app" in process 4711 gives
// "tovikmon-test-4711-app". Within one process the same purpose gives the same name again.
QString UniqueInstanceName(const char* purpose)
{
    return QStringLiteral("tovikmon-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(purpose));
}

std::function<void(QDialog&)> TypeIntoFileDialog(const QString& name, const QString& filter,
                                                 std::vector<SeenDialog>* seen)
{
    // The handler runs later, from ModalAnswerer::Poll, so name and filter are captured by value.
    // Only the pointer is kept for seen, so that vector has to outlive the dialog.
    return [name, filter, seen](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr) << "a file dialog";
        auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* buttons = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(nameEdit && types && buttons) << "Qt's own dialog, not the desktop's";
        if (seen)
            seen->push_back({nameEdit->text(), types->currentText(), files->directory().absolutePath()});
        if (!filter.isEmpty()) {
            const int index = types->findText(filter);
            ASSERT_GE(index, 0) << filter.toStdString();
            types->setCurrentIndex(index);
            // setCurrentIndex alone does not emit activated, the signal Qt's file dialog listens
            // to for a change of filter, so it is emitted by hand.
            types->activated(index);
        }
        // Typed with the focus in the name field, so the dialog takes the typed name, not a file
        // it had selected before.
        QApplication::setActiveWindow(files);
        nameEdit->setFocus();
        nameEdit->setText(name);
        QAbstractButton* accept = buttons->button(QDialogButtonBox::Save);
        if (!accept)
            accept = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        // The dialog reads its folder in the background and then selects its initial file, as
        // happens while a user types; typed again, the name is what the dialog takes.
        EXPECT_TRUE(WaitFor([&] {
            if (!accept->isEnabled()) {
                // Setting a text equal to the present one emits no textChanged; clearing first
                // makes the dialog look at the name again and update its button.
                nameEdit->clear();
                nameEdit->setText(name);
            }
            return accept->isEnabled();
        }, 5000)) << name.toStdString();
        accept->click();
    };
}

std::vector<std::string> TraceRows(views::MdiChildFrame* frame)
{
    std::vector<std::string> rows;
    auto* traceFrame = dynamic_cast<views::CTraceChildFrame*>(frame);
    auto* document = traceFrame ? dynamic_cast<connection::TraceDocument*>(traceFrame->GetDocument()) : nullptr;
    if (!document)
        return rows;
    const trace::CTraceBuffer& buffer = *document->GetTraceBuffer();
    // A row number of the list model is used directly as an index into the trace buffer, so the
    // two have to stay in step.
    for (int i = 0; i < traceFrame->ListView()->Model().rowCount(); ++i)
        rows.push_back(std::to_string(buffer.GetSequence(i)) + " " + buffer.GetKindTag(i) + " " + buffer.GetMessage(i));
    return rows;
}

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
    m_timer.start();
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // A box can still be visible at the next tick after its click; the mark keeps it from
        // using up a second scripted button.
        if (box->property("tovikAnswered").toBool())
            return;
        if (boxDelayMs > 0) {
            const QVariant seen = box->property("tovikSeenMs");
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // The first tick only notes the time. With a delay of 50 and a box first seen at 1000,
            // a tick at 1040 leaves it open and one at 1050 answers it.
            if (!seen.isValid()) {
                box->setProperty("tovikSeenMs", now);
                return;
            }
            if (now - seen.toLongLong() < boxDelayMs)
                return;
        }
        box->setProperty("tovikAnswered", true);
        boxTexts.push_back(box->text());
        QMessageBox::StandardButton answer = QMessageBox::No;
        if (!buttons.empty()) {
            answer = buttons.front();
            buttons.pop_front();
        }
        // A box without the chosen button, such as a plain notice when the script has run out and
        // the answer is No, is closed with Ok.
        QAbstractButton* button = box->button(answer);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        // QMessageBox is itself a QDialog, so without this return a box would also use up a dialog
        // handler.
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        if (dialog->property("tovikAnswered").toBool())
            return;
        dialog->setProperty("tovikAnswered", true);
        ++dialogsSeen;
        if (dialogs.empty()) {
            dialog->reject();
            return;
        }
        // Taken off the queue before it is called: a handler that runs the event loop lets Poll
        // run again, and a second dialog must then find the next handler in front.
        auto handle = std::move(dialogs.front());
        dialogs.pop_front();
        handle(*dialog);
    }
}

AppFixture::AppFixture(driver::DriverConfig config, const std::string& registry,
                       const std::filesystem::path& captureDirectory)
{
    platform::LoadRegistryText(registry, "test registry");
    platform::ErrorCode error = 0;
    m_driver = driver::InstallFennTavDriver(config, &error);
    EXPECT_TRUE(m_driver.registration.IsValid()) << "the driver could not be installed: " << error;
    // Recording starts before the application does, so SentOpcodes also covers what is sent during
    // InitInstance.
    if (m_driver.driver)
        m_driver.driver->Tap().SetRecording(true);
    m_app = std::make_unique<app::CTovikMonApp>(
        app::CTovikMonApp::Options{UniqueInstanceName("app"),
                                   captureDirectory.empty() ? captureDir.Path() : captureDirectory});
    EXPECT_TRUE(m_app->InitInstance());
    ProcessEvents();
}

// The application is destroyed here in the body, while m_driver still exists; the driver goes
// afterwards with the members.
AppFixture::~AppFixture()
{
    m_app->ExitInstance();
    ProcessEvents();
    m_app.reset();
    platform::ResetRegistry();
}

std::vector<std::uint32_t> AppFixture::SentOpcodes()
{
    std::vector<std::uint32_t> opcodes;
    for (const driver::TapRecord& write : Driver().Tap().Writes()) {
        auto message = write.Message();
        // A message too short to hold the four opcode bytes is skipped, so the result can have
        // fewer entries than the tap has writes.
        if (message.size() >= protocol::kMsgOffOpcode + 4)
            opcodes.push_back(ReadLe32(message.data() + protocol::kMsgOffOpcode));
    }
    return opcodes;
}

QMenu* AppFixture::MenuBarMenu(const QString& title) const
{
    for (QMenu* menu : m_app->MainFrame()->MenuBarPopups())
        if (menu->title() == title)
            return menu;
    return nullptr;
}

void AppFixture::ChooseMenuItem(const QString& menuTitle, docview::CommandId id)
{
    QMenu* menu = MenuBarMenu(menuTitle);
    ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
    ASSERT_TRUE(menu->actions().contains(Action(id))) << id;
    // As the user does: the menu opens (and refreshes its states), the item is clicked, the menu
    // closes and the command runs.
    menu->popup(Main().mapToGlobal(QPoint(0, 0)));
    ProcessEvents();
    // Triggering a disabled action does nothing, so this check turns a silent no-op into a
    // failure.
    ASSERT_TRUE(Action(id)->isEnabled()) << id;
    menu->hide();
    Action(id)->trigger();
    ProcessEvents();
}

connection::CTovikMonDoc* AppFixture::OpenAdapterFromMenu()
{
    ChooseMenuItem(QStringLiteral("&File"), docview::kCmdFileOpen);
    auto* frame = dynamic_cast<views::MdiChildFrame*>(Main().CurrentFrame());
    return frame ? dynamic_cast<connection::CTovikMonDoc*>(frame->GetDocument()) : nullptr;
}

}  // namespace tovik::test
