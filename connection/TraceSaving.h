#pragma once
// Saving a trace log under a name the user chooses: the save dialog that the closing adapter
// document shows for its capture file and a log document shows for its file, what a choice in it
// asks for (a text listing or the binary log, and whether to ask first), and the move of a binary
// save. The desktop program, the CLI and the tests all decide through this code.

#include "connection/DocumentUi.h"

#include <string>
#include <string_view>

namespace tovik::connection {

// Filters of the save dialog, 1-based as the dialog reports them.
inline constexpr int kTextSaveFilter = 1;
inline constexpr int kBinarySaveFilter = 2;

// The save dialog over a trace log at path: the text filter first, "txt" appended to a name
// typed without an extension, no prompt before replacing (a binary save never replaces anything).
SaveFileDialog TraceSaveDialog(const std::string& path);

// The extension as the dialog reports it: the text after the last "." of the file name, or
// nothing.
std::string ExtensionOf(const std::string& path);

// The answer for a name typed without the dialog (the CLI) for the kind the filter names: made
// absolute, the default extension appended when the file name has none, and saved as that kind
// under that name whatever its extension.
SaveFileChoice ChoiceForTypedName(const std::string& name, int filter, std::string_view defaultExtension);

enum class TraceSaveKind { Text, Binary };

// What a choice in the save dialog asks for. When question is not empty it is asked first with
// Yes and No; No shows the dialog again.
struct TraceSaveDecision {
    TraceSaveKind kind = TraceSaveKind::Binary;
    std::string question;
};

// By the filter alone when the choice says so; otherwise by the filter and the extension, compared
// exactly ("txt", "log"; case counts):
//   text filter:   txt -> text; log -> question T, then text; anything else -> binary;
//   binary filter: txt -> question B, then binary; anything else -> binary.
TraceSaveDecision DecideTraceSave(const SaveFileChoice& choice);

// Moves the trace log from to the path to, never replacing a file. On failure the user is told
// (naming the file that exists, or why the move failed) and both files stay as they were.
bool MoveTraceLog(DocumentUi& ui, const std::string& from, const std::string& to);

}  // namespace tovik::connection
