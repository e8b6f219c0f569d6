/*
 * Runs the work on a second thread while a repeating timer on the window thread polls the shared
 * state. One event loop is run twice: first without user input for the delay, then, if the work is
 * still going, with the dialog shown. The worker's last act is to raise the finished flag, which
 * the timer answers by ending the loop, and the thread is joined before the function returns.
 */
#include "app/LongWorkDialog.h"

#include "app/AppStrings.h"
#include "app/QtText.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace tovik::app {
namespace {

// The bar's resolution; the work's own units can be any size.
constexpr int kProgressSteps = 1000;
constexpr int kRefreshMs = 50;

// What the work and the window thread share.
struct WorkState {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

int Steps(const WorkState& state)
{
    const std::uint64_t total = state.total.load();
    const std::uint64_t done = state.done.load();
    if (total == 0)
        return 0;
    // Done 3 of 8 gives 3 * 1000 / 8 = 375. The two values are stored separately and may come from
    // different reports, so anything at or past the total is held at 1000.
    const std::uint64_t steps = done >= total ? kProgressSteps : done * kProgressSteps / total;
    return static_cast<int>(steps);
}

}  // namespace

void RunLongWorkWithProgress(QWidget* parent, std::string_view label, const connection::LongWork& work)
{
    auto state = std::make_shared<WorkState>();
    QEventLoop loop;

    QProgressDialog dialog(Latin1(label), QProgressDialog::tr("Cancel"), 0, kProgressSteps, parent);
    dialog.setWindowTitle(Latin1(kMainFrameTitle));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Shown by this function, not by the dialog's own timer.
    dialog.setMinimumDuration(kProgressDialogDelayMs);
    dialog.reset();
    // Cancel only raises a flag. The work learns of it from its next progress report, and the loop
    // goes on until the work has really returned.
    QObject::connect(&dialog, &QProgressDialog::canceled, [state] { state->cancelled = true; });

    QTimer refresh;
    refresh.setInterval(kRefreshMs);
    QObject::connect(&refresh, &QTimer::timeout, &dialog, [&] {
        if (state->finished) {
            loop.quit();
            return;
        }
        // QProgressDialog's setValue can process events when modal, so a tick may come during it;
        // a quit lost before the second loop starts is repeated by the next tick.
        if (dialog.isVisible() && !state->cancelled)
            dialog.setValue(Steps(*state));
    });

    std::thread worker([state, &work] {
        work([state](std::uint64_t done, std::uint64_t total) {
            state->done = done;
            state->total = total;
            return !state->cancelled.load();
        });
        state->finished = true;
    });

    refresh.start();
    // A moment without input to the windows, then the dialog (modal) takes over.
    QTimer::singleShot(kProgressDialogDelayMs, &loop, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!state->finished) {
        dialog.show();
        dialog.setValue(Steps(*state));
        loop.exec();
    }
    refresh.stop();
    // The worker holds a reference to the caller's work, so it must have ended before this
    // function returns.
    worker.join();
    dialog.hide();
}

}  // namespace tovik::app
