#pragma once
// Long work with a progress dialog: the work runs on a thread of its own while the window thread
// goes on serving the windows; a modal progress dialog with a Cancel button shows how far it has
// come once it takes longer than a moment. The two threads share only a few atomic values: the
// work never waits for the window thread, and the window thread waits for the work only once it
// has said it is done.

#include "connection/DocumentUi.h"

#include <string_view>

class QWidget;

namespace tovik::app {

// Until then no dialog shows and the windows take no input (short work does not flash a dialog).
inline constexpr int kProgressDialogDelayMs = 400;

// Runs work as above and returns once it has returned. The progress callback it gets answers
// false once Cancel was pressed.
void RunLongWorkWithProgress(QWidget* parent, std::string_view label, const connection::LongWork& work);

}  // namespace tovik::app
