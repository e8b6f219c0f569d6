#include "tests/app/AppTestSupport.h"

#include "connection/CTovikMonDoc.h"
#include "platform/ByteOrder.h"
#include "platform/Registry.h"
#include "protocol/TavProtocol.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/MdiChildFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <unistd.h>

namespace tovik::test {

QString UniqueInstanceName(const char* purpose)
{
    return QStringLiteral("tovikmon-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(purpose));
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
        if (box->property("tovikAnswered").toBool())
            return;
        if (boxDelayMs > 0) {
            const QVariant seen = box->property("tovikSeenMs");
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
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
        QAbstractButton* button = box->button(answer);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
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
        auto handle = std::move(dialogs.front());
        dialogs.pop_front();
        handle(*dialog);
    }
}

AppFixture::AppFixture(driver::DriverConfig config, const std::string& registry)
{
    platform::LoadRegistryText(registry, "test registry");
    platform::ErrorCode error = 0;
    m_driver = driver::InstallFennTavDriver(config, &error);
    EXPECT_TRUE(m_driver.registration.IsValid()) << "the driver could not be installed: " << error;
    if (m_driver.driver)
        m_driver.driver->Tap().SetRecording(true);
    m_app = std::make_unique<app::CTovikMonApp>(
        app::CTovikMonApp::Options{UniqueInstanceName("app"), captureDir.Path()});
    EXPECT_TRUE(m_app->InitInstance());
    ProcessEvents();
}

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
