/*
 * Holds the texts of the commands and joins the file filters for opening logs. One table serves
 * both the prompt and the tool tip: the part before the line feed is the prompt, the part after it
 * the tip. CommandPrompt and CommandToolTip both go through CommandString, so a command without an
 * entry gives an empty text in either.
 */
#include "app/AppStrings.h"

#include "connection/ConnectionTexts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tovik::app {
namespace {

namespace ids = docview;

// The text is "prompt" or "prompt\ntip", with at most one line feed.
struct CommandText {
    docview::CommandId id;
    std::string_view text;
};

// The same prompt serves the two Open Log File commands.
constexpr std::string_view kOpenLogFileString = "Opens an exsisting Trace File";

constexpr auto kCommandStrings = std::to_array<CommandText>({
    {ids::kCmdCardStatus, "The card is not responding."},
    {ids::kCmdOpenTraceFile, kOpenLogFileString},
    {ids::kCmdOpenLogFile, kOpenLogFileString},
    {ids::kCmdCardStatistics, "Show the statistics for the card."},
    {ids::kCmdInformation, "Show the adapter's configuration and the versions of its drivers"},
    {ids::kCmdSaveDiagnostics, "To save varied diagnostics information to a file."},
    {ids::kCmdDChannelTrace, "Show D-Channel Trace Messages"},
    {ids::kCmdAsciiTrace, "Show ASCII Trace Messages"},
    {ids::kCmdLayer1Trace, "Show Layer1 Trace Messages"},
    {ids::kCmdExportPcap, "Export the window's D-channel frames as a pcap capture for Wireshark"},
    {ids::kCmdViewCalls, "Show the calls of the trace, each with its outcome and its ladder picture"},
    {ids::kCmdViewProblems, "Show the problems found in the trace"},
    {ids::kCmdFileNew, "Create a new document\nNew"},
    {ids::kCmdFileOpen, "Open an existing document\nOpen"},
    {ids::kCmdFileSave, "Save the active Trace file\nSave"},
    {ids::kCmdFilePrint, "Print the active document\nPrint"},
    {ids::kCmdEditCut, "Cut the selection to the clipboard\nCut"},
    {ids::kCmdEditCopy, "Copy the selection to the clipboard\nCopy"},
    {ids::kCmdEditPaste, "Insert the clipboard's contents\nPaste"},
    {ids::kCmdEditUndo, "Undo the last action\nUndo"},
    {ids::kCmdWindowNew, "Open another window for the active document"},
    {ids::kCmdWindowArrange, "Arrange the icons of minimised windows in a row"},
    {ids::kCmdWindowCascade, "Arrange the windows so that they overlap"},
    {ids::kCmdWindowTile, "Arrange the windows side by side"},
    {ids::kCmdAppAbout, "Show the program's version\nAbout"},
    {ids::kCmdNextPane, "Go to the next pane of the window"},
    {ids::kCmdPrevPane, "Go to the previous pane of the window"},
    {ids::kCmdViewToolbar, "Show or hide the tool bar"},
    {ids::kCmdViewStatusBar, "Show or hide the status bar"},
});

// Compares each pair once, at compile time. CommandString stops at the first match, so a second
// entry for a command would never be shown.
constexpr bool NoDuplicateIds()
{
    for (std::size_t i = 0; i < kCommandStrings.size(); ++i)
        for (std::size_t j = i + 1; j < kCommandStrings.size(); ++j)
            if (kCommandStrings[i].id == kCommandStrings[j].id)
                return false;
    return true;
}
static_assert(NoDuplicateIds(), "a command has two strings");

}  // namespace

// Cuts exactly one character from the save filters, so these must end in a single bar. The capture
// filter comes last in the list.
std::string LogFileFilter()
{
    // The save filters end with the list's closing bar; the capture filter brings its own.
    std::string filter(connection::kTraceSaveFilter.substr(0, connection::kTraceSaveFilter.size() - 1));
    filter += kCaptureOpenFilter;
    return filter;
}

// The view points into string literals, so callers may keep it for as long as the program runs.
std::string_view CommandString(docview::CommandId id)
{
    const auto* it = std::find_if(kCommandStrings.begin(), kCommandStrings.end(),
                                  [id](const CommandText& entry) { return entry.id == id; });
    return it == kCommandStrings.end() ? std::string_view() : it->text;
}

// "Create a new document\nNew" gives "Create a new document". Without a line feed, find returns
// npos and substr takes the whole text.
std::string_view CommandPrompt(docview::CommandId id)
{
    const std::string_view text = CommandString(id);
    return text.substr(0, text.find('\n'));
}

// "Create a new document\nNew" gives "New"; a text without a line feed has no tip.
std::string_view CommandToolTip(docview::CommandId id)
{
    const std::string_view text = CommandString(id);
    const std::size_t lineFeed = text.find('\n');
    // The test for npos is needed: npos + 1 wraps to 0, and the whole prompt would appear as the
    // tip.
    return lineFeed == std::string_view::npos ? std::string_view() : text.substr(lineFeed + 1);
}

}  // namespace tovik::app
