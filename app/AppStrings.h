#pragma once
// The program's string table: titles, document strings and the prompts of the commands. A command
// string holds the prompt shown in the status bar, then after a line feed the tool tip.

#include "docview/CommandIds.h"

#include <string>
#include <string_view>

namespace tovik::app {

// The name under which the first copy of the program can be found by a second one.
inline constexpr std::string_view kMainWindowClassName = "AfxMDIFrame40d";

inline constexpr std::string_view kMainFrameTitle = "TovikMon";                        // 128
inline constexpr std::string_view kAdapterDocString =                                  // 129
    "\nTovikM\nTovikM\n\n.log\nTovikMon.Document\nTovikM Document";
inline constexpr std::string_view kLogDocString = "\nLog\nLog\n\n.log\nLog.Document\nLog Document";  // 134
inline constexpr std::string_view kAdapterPathName = "Fenn Tarnwell PCI ISDN Adapter";   // 133
inline constexpr std::string_view kIdleMessage = "Ready";                                // 57345

// The resource ids of the window kinds: menu, icon and document string.
inline constexpr unsigned kMainResource = 128;
inline constexpr unsigned kAdapterResource = 129;
inline constexpr unsigned kLogResource = 134;

// The Open Log File dialog: the filters of the trace's save dialog, then the captures it opens too.
inline constexpr std::string_view kLogFileDefaultExtension = "txt";
inline constexpr std::string_view kLogFileInitialName = "trace.txt";
inline constexpr std::string_view kCaptureOpenFilter = "pcap captures (*.pcap *.pcapng)|*.pcap;*.pcapng||";
std::string LogFileFilter();

// Wireshark's captures (our own texts). Formats are for the bounded formatter.
inline constexpr std::string_view kExportPcapFilter = "pcap captures (*.pcap)|*.pcap||";
inline constexpr std::string_view kExportPcapExtension = "pcap";
inline constexpr char kExportedPcapFormat[] =
    "%llu packets written to %s.\n%llu records left out (ASCII, hex, layer 1 and B-channel records are no packets).";
inline constexpr char kExportPcapFailedFormat[] = "Nothing was exported: %s";
inline constexpr std::string_view kCaptureStillWrittenText =
    "\nThe trace may still be writing the capture file's last record: stop the trace and export again.";
inline constexpr std::string_view kNoCaptureFileText = "This window has no capture file to export.";
inline constexpr char kTemporaryLogFailedFormat[] = "%s cannot be opened: no temporary trace log can be created for it";
inline constexpr char kImportNotesFormat[] = "Some packets of %s were left out:\n";
inline constexpr char kMoreImportNotesFormat[] = "... and %llu more";

// The New command's dialog.
inline constexpr std::string_view kNewDialogCaption = "New";

// About box.
inline constexpr std::string_view kAboutCaption = "About TovikMon";
inline constexpr std::string_view kAboutVersion = "TovikMon Version 1.28";
inline constexpr std::string_view kAboutNotice = "Diagnostics for the Fenn Tarnwell PCI ISDN adapter";

// The platform's message when a command finds nothing to work on.
inline constexpr std::string_view kCommandFailed = "Command failed.";  // 61705

// The adapter selection dialog.
inline constexpr std::string_view kSelectAdapterCaption = "Select an Adapter";

// The command string of id, or an empty one.
std::string_view CommandString(docview::CommandId id);
// Its parts: the prompt before the line feed, the tool tip after it.
std::string_view CommandPrompt(docview::CommandId id);
std::string_view CommandToolTip(docview::CommandId id);

// The lock indicators of the status bar and the texts they show while on.
struct IndicatorText {
    docview::CommandId id;
    std::string_view text;
};
inline constexpr IndicatorText kIndicatorTexts[] = {
    {docview::kIndicatorCaps, "CAP"},
    {docview::kIndicatorNum, "NUM"},
    {docview::kIndicatorScroll, "SCRL"},
};

}  // namespace tovik::app
