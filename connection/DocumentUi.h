#pragma once
// What every document needs from windows: message boxes, questions, the save-as dialog and a
// progress dialog over long work. The adapter and the log document each extend it with their own
// needs; the desktop program implements it with its dialogs, the CLI and the tests with scripted
// answers. Everything is called on the window thread.

#include "platform/MessageHooks.h"
#include "platform/Progress.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::connection {

// The platform's save-as dialog as a caller sets it up.
struct SaveFileDialog {
    std::string defaultExtension;  // appended when the user types none
    std::string initialName;       // full path or file name shown at first
    std::string filter;            // "Name (*.x)|*.x|...||"
    int initialFilter = 1;         // 1-based
    bool promptOverwrite = false;  // ask before an existing file is replaced
    bool pathMustExist = true;
    bool hideReadOnly = false;
};

struct SaveFileChoice {
    std::string path;  // full path, with the default extension appended where the user typed none
    int filter = 1;    // the filter chosen, 1-based
    // The filter alone says what is saved, whatever the name's extension, and nothing is asked:
    // a name typed on a command line for one kind of file.
    bool filterDecides = false;
};

// Work that reports its progress through the callback it is given.
using LongWork = std::function<void(const platform::ProgressCallback& progress)>;

class DocumentUi {
public:
    virtual ~DocumentUi() = default;

    // Modal message box with an OK button, and a Yes/No question.
    virtual void ShowMessage(std::string_view text) { platform::ShowMessage(text); }
    virtual void ShowMessage(std::string_view text, std::string_view /*caption*/) { ShowMessage(text); }
    virtual bool AskYesNo(std::string_view text) { return platform::AskYesNo(text); }
    virtual bool AskYesNo(std::string_view text, std::string_view /*caption*/) { return AskYesNo(text); }

    // The save-as dialog; nothing on Cancel.
    virtual std::optional<SaveFileChoice> AskSaveFile(const SaveFileDialog& dialog) = 0;

    // Runs work and returns once it has returned. The windows run it off the window thread and
    // show label with a progress bar and a Cancel button meanwhile (the window thread goes on
    // serving its windows); the progress callback answers false once the user has cancelled. The
    // work touches no window: its message boxes are collected and shown by RunLongWorkAndReport.
    // Without windows the work runs here, to its end.
    virtual void RunLongWork(std::string_view /*label*/, const LongWork& work)
    {
        work([](std::uint64_t, std::uint64_t) { return true; });
    }
};

// RunLongWork with the work's message boxes kept where it runs and shown afterwards, in order,
// through ui on the window thread. The work's answer is passed on.
bool RunLongWorkAndReport(DocumentUi& ui, std::string_view label,
                          const std::function<bool(const platform::ProgressCallback& progress)>& work);

}  // namespace tovik::connection
