/*
 * Shows warnings and yes/no questions as modal Qt boxes, and offers the same through hooks that
 * may be called from any thread. A hook first checks which thread it is on: on the window thread
 * it acts at once, elsewhere messages and beeps are queued there and a question is answered
 * without a box.
 */
#include "app/MessageBoxes.h"

#include "app/AppStrings.h"
#include "app/QtText.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace tovik::app {
namespace {

QString Caption(std::string_view caption)
{
    return Latin1(caption.empty() ? kMainFrameTitle : caption);
}

// False as well when no application object exists; messages and beeps are then dropped and
// questions get No.
bool OnWindowThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// Runs work on the window thread later, without waiting for it.
void PostToWindowThread(std::function<void()> work)
{
    if (qApp)
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

platform::MessageHooks MakeHooks(std::function<QWidget*()> parent)
{
    platform::MessageHooks hooks;
    hooks.showMessage = [parent](std::string_view text) {
        if (OnWindowThread()) {
            ShowMessageBox(parent(), text);
            return;
        }
        // The text is copied because the caller's view may be gone when the queued call runs. The
        // parent is asked for only then, on the window thread.
        PostToWindowThread([parent, copy = std::string(text)] { ShowMessageBox(parent(), copy); });
    };
    hooks.askYesNo = [parent](std::string_view text) {
        // Nobody can answer on another thread without stopping it: No.
        return OnWindowThread() && AskYesNoBox(parent(), text);
    };
    hooks.beep = [](unsigned, unsigned) {
        if (OnWindowThread())
            QApplication::beep();
        else
            PostToWindowThread([] { QApplication::beep(); });
    };
    return hooks;
}

}  // namespace

void ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption)
{
    QMessageBox box(QMessageBox::Warning, Caption(caption), Latin1(text), QMessageBox::Ok, parent);
    box.exec();
}

bool AskYesNoBox(QWidget* parent, std::string_view text, std::string_view caption)
{
    QMessageBox box(QMessageBox::Question, Caption(caption), Latin1(text), QMessageBox::Yes | QMessageBox::No,
                    parent);
    // Closing the box with Escape counts as No, the only other button.
    return box.exec() == QMessageBox::Yes;
}

QtMessageHooks::QtMessageHooks(std::function<QWidget*()> parent) : m_hooks(MakeHooks(std::move(parent))) {}

}  // namespace tovik::app
