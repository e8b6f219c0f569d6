/*
 * Runs the work through the ui and holds back its message boxes until RunLongWork has returned, so
 * they appear on the calling thread.
 */
#include "connection/DocumentUi.h"

#include <string>
#include <vector>

namespace tovik::connection {

bool RunLongWorkAndReport(DocumentUi& ui, std::string_view label,
                          const std::function<bool(const platform::ProgressCallback& progress)>& work)
{
    bool result = false;
    std::vector<std::string> messages;
    ui.RunLongWork(label, [&](const platform::ProgressCallback& progress) {
        // Collected on the thread the work runs on, whichever that is.
        platform::ScopedMessageCollector collector;
        result = work(progress);
        messages = collector.Take();
    });
    // The work has finished by now, so nothing still writes to the captured locals.
    for (const std::string& message : messages)
        ui.ShowMessage(message);
    return result;
}

}  // namespace tovik::connection
