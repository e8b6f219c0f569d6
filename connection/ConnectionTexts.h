/*
 * Holds the wording as compile-time constants, so using one costs no allocation until a caller
 * builds a string from it. Messages about a file come in parts that the caller joins around the
 * path, which is why many begin or end with a space or a line break. Some constants are more than
 * wording: the line status table is indexed by a code from the adapter, and the ATT marker decides
 * whether a setting is read. The request texts reach the user through Exchange, grouped in threes
 * by its RequestTexts constants.
 */
#pragma once
// The adapter document's own texts: message boxes, questions, failure texts and the configuration
// and status wordings. A format with "%d" takes one number (FormatNumbered); every other text is
// used as it stands.

#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::connection {

// Opening and closing.
inline constexpr std::string_view kCaptureNamePrefix = "trc";
// Pads with zeros to at least four digits: 7 gives "0007", while 12345 keeps its five. A char
// array, because printf-style formatting needs the terminating null that a string_view does not
// promise.
inline constexpr char kCaptureNumberFormat[] = "%04d";
inline constexpr std::string_view kCaptureNameSuffix = ".log";
inline constexpr std::string_view kErrorOpeningTraceLogText = "Error opening trace log file";
inline constexpr std::string_view kInvalidFileHandleText = "Invalid File Handle";
inline constexpr std::string_view kErrorCaption = "Error";
inline constexpr std::string_view kUnableToOpenDriverText = "Error: Unable to open driver.";
// Our own: the driver lists no adapter at all.
inline constexpr std::string_view kNoAdapterText =
    "The driver lists no adapter: no adapter is configured in the registry.";
inline constexpr std::string_view kTavOpenFormat = "Tav Open %d";
inline constexpr std::string_view kTavOpenResponseFormat = "Tav Open Response %d";
// Also the time-out box of the trace enable request, so a change here shows there too.
inline constexpr std::string_view kDriverNotRespondingText =
    "The driver is not responding.\nThere is potential for loss of signal.\nPlease check the configuration.";

// The capture file's fate.
inline constexpr std::string_view kNotSavedQuestion =
    "You have not saved the trace log file.\n Would you like to save it?";
// Ends in "*." so that the typed extension follows without a dot of its own.
inline constexpr std::string_view kTextFilterLogExtensionStart =
    "You selected the *.txt extension but, typed in the *.";
inline constexpr std::string_view kTextFilterLogExtensionEnd =
    "\nAre you sure you want to save the Trace file as a Text file with a Binary extension?";
inline constexpr std::string_view kBinaryFilterTextExtensionStart =
    "You selected the *.log extension but, typed in the *.";
inline constexpr std::string_view kBinaryFilterTextExtensionEnd =
    "\nAre you sure you want to save the Trace file as a Binary file with a Text extension?";
// Pairs of description and pattern, split by "|" and ended by "||". The order matters to code that
// goes by the filter's position: text is first, binary second.
inline constexpr std::string_view kTraceSaveFilter = "ASCII Text files (*.txt)|*.txt|Binary files (*.log)|*.log||";
// Without the dot, as file dialogs expect a default extension.
inline constexpr std::string_view kTextExtension = "txt";
inline constexpr std::string_view kLogExtension = "log";
// A binary save whose move failed: the file there, or the trace, is never lost.
inline constexpr std::string_view kTargetExistsStart = "A file named ";
// Starts with a line break, so the path stands at the end of the line before it.
inline constexpr std::string_view kTargetExistsEnd = "\nalready exists and was not replaced.\nChoose another name.";
inline constexpr std::string_view kMoveFailedStart = "The trace could not be saved as ";
// This reason and the next two start on a new line, to stand below the path.
inline constexpr std::string_view kMoveFolderMissingText = "\nThe folder does not exist.";
inline constexpr std::string_view kMoveAccessDeniedText = "\nAccess is denied.";
// Takes the error number through FormatNumbered: 32 gives "Error 32." on a line of its own.
inline constexpr std::string_view kMoveErrorFormat = "\nError %d.";
// No save has happened: the capture file stays under its own name.
inline constexpr std::string_view kCaptureKeptStart = "The trace has not been saved.\nIt is kept as ";
// Progress dialogs, followed by the file's path.
inline constexpr std::string_view kSavingTextLabel = "Saving the trace as ";
inline constexpr std::string_view kLoadingLogLabel = "Loading ";

// Log documents. The platform's own message when the file cannot be opened, then its path.
inline constexpr std::string_view kFailedToOpenDocumentText = "Failed to open document.\n";

// Requests.
inline constexpr std::string_view kLineStatsCallFormat = "Tav TavLineGetStatistics %d";
// Exchange shows the time-out texts as they stand, without FormatNumbered, so a "%d" in one would
// appear literally in the box.
inline constexpr std::string_view kLineStatsTimeoutText = "TavLineGetStatistics response timed out";
inline constexpr std::string_view kLineStatsStatusFormat = "TavLineGetStatus Response %d";
inline constexpr std::string_view kLinkStatsCallFormat = "Tav TavLinkGetStatistics %d";
inline constexpr std::string_view kLinkStatsTimeoutText = "TavLinkGetStatistics response timed out";
inline constexpr std::string_view kLinkStatsStatusFormat = "TavLinkGetStatus Response %d";
inline constexpr std::string_view kLineZeroCallFormat = "Tav TavLineZeroStatistics %d";
inline constexpr std::string_view kLineZeroTimeoutText = "TavLineZeroStatistics response timed out";
inline constexpr std::string_view kLineZeroStatusFormat = "TavLineZeroStatistics Response %d";
inline constexpr std::string_view kLinkZeroCallFormat = "Tav TavLinkZeroStatistics %d";
inline constexpr std::string_view kLinkZeroTimeoutText = "TavLinkZeroStatistics response timed out";
inline constexpr std::string_view kLinkZeroStatusFormat = "TavLinkZeroStatistics Response %d";
inline constexpr std::string_view kTraceEnableCallFormat = "Tav Trace Control Enable %d";
inline constexpr std::string_view kTraceEnableStatusFormat = "Tav Trace Control Enable Response %d";
inline constexpr std::string_view kTraceDisableCallText = "Tav Trace Control Disable";
inline constexpr std::string_view kTraceDisableTimeoutText = "TavLineTraceControlDisable response timed out";
inline constexpr std::string_view kTraceDisableStatusText = "Tav Trace Control Enable Response";
inline constexpr std::string_view kLineStatusCallFormat = "Tav LineGetStatus %d";
inline constexpr std::string_view kLineStatusTimeoutText = "LineGetStatus response timed out";
inline constexpr std::string_view kLineStatusStatusFormat = "TavLineGetStatus Response %d";
inline constexpr std::string_view kLinkStatusCallFormat = "Tav LinkGetStatus %d";
inline constexpr std::string_view kLinkStatusTimeoutText = "LinkGetStatus response timed out";
inline constexpr std::string_view kLinkStatusStatusFormat = "TavLinkGetStatus Response %d";

// Card status texts.
inline constexpr std::string_view kUnableStatusText = "Unable to determine status";
// Preset for both the receive and the transmit signal, and still there if any request of
// GetCardStatus fails.
inline constexpr std::string_view kUnableSignalText = "Unable to determine signal";
inline constexpr std::string_view kUnableLinkStateText = "Unable to determine link state";
// Given for link 2 whenever the link count is not 2, in place of a state.
inline constexpr std::string_view kLinkNotConfiguredText = "Link not configured";
// The position is the line's status code, so the order must not change. The table's size is also
// the limit for known codes: another entry at the end makes code 4 known.
inline constexpr std::string_view kLineStatusTexts[] = {
    "Layer 1 inactive",
    "Layer 1 active",
    "Layer 2 active for all configured links",
    "Layer 3 active for all configured links",
};
inline constexpr std::string_view kStatusUnknownText = "Status unknown";
// Can appear only while layer 1 is inactive, because otherwise the signal codes are not looked at.
inline constexpr std::string_view kSignalUnknownText = "Signal unknown";
inline constexpr std::string_view kInfo0Text = "INFO 0 - No signal";
inline constexpr std::string_view kInfo1Text = "INFO 1";
inline constexpr std::string_view kInfo2Text = "INFO 2";
// Stands both for its own transmit code and for any line whose layer 1 is not inactive.
inline constexpr std::string_view kInfo3Text = "INFO 3";
// The receive side's counterpart: its own code, or a line whose layer 1 is not inactive.
inline constexpr std::string_view kInfo4Text = "INFO 4";

// Configuration.
inline constexpr std::string_view kNotConfiguredText = "Not Configured";
// Shown for any stored value other than 0.
inline constexpr std::string_view kEnabledText = "Enabled";
inline constexpr std::string_view kDisabledText = "Disabled";
// Searched for in the switch type's text. It must occur in the ATT entry of the switch catalogue
// and in no other, or terminal management would be skipped or read for the wrong switch.
inline constexpr std::string_view kAttMarker = "ATT";
// Appears twice in a formatted number; the spaces around the dash are part of it.
inline constexpr std::string_view kNumberSeparator = " - ";

// The diagnostics report.
inline constexpr std::string_view kDiagnosticsDefaultExtension = "txt";
// Only a suggestion: the user can change it in the save dialog.
inline constexpr std::string_view kDiagnosticsDefaultName = "FennDiag.txt";
inline constexpr std::string_view kDiagnosticsFilter = "Diagnostic files (*.txt)|*.txt|All files (*.*)|*.*||";
// Shared by the messages for a file that does not open and for one that is not written completely;
// the path and one of the two endings follow.
inline constexpr std::string_view kFileNotOpenedStart = "The file ";
inline constexpr std::string_view kFileNotOpenedEnd = "\ncould not be opened.";
inline constexpr std::string_view kFileNotWrittenEnd = "\ncould not be written completely.";
// Carries its own line break, because headings go out through Write, which adds none.
inline constexpr std::string_view kRegistryHeading = "Registry Information\n";
// The labels end in a space because Line puts the value directly behind them.
inline constexpr std::string_view kLine1SpidLabel = "Line 1 SPID: ";
inline constexpr std::string_view kLine1PhoneLabel = "Line 1 Phone: ";
inline constexpr std::string_view kSwitchTypeLabel = "Switch Type: ";
inline constexpr std::string_view kTermMgmtLabel = "Terminal Management: ";
// A char array for the printf-style FormatText. The "%d" takes an int, so the caller casts the
// unsigned link count.
inline constexpr char kTerminalCountFormat[] = "Number of Logical Terminals: %d\n";
inline constexpr std::string_view kLine2SpidLabel = "Line 2 SPID: ";
inline constexpr std::string_view kLine2PhoneLabel = "Line 2 Phone: ";
// The line before has already ended, so the leading break leaves an empty line between the two
// sections.
inline constexpr std::string_view kCardHeading = "\nCard Information\n";
inline constexpr std::string_view kLineStatusLabel = "Line Status: ";
inline constexpr std::string_view kReceivingLabel = "Receiving Signal: ";
inline constexpr std::string_view kTransmissionLabel = "Transmission Signal: ";
inline constexpr std::string_view kL2Link1Label = "Layer 2 Link 1 State: ";
inline constexpr std::string_view kL3Link1Label = "Layer 3 Link 1 State: ";
inline constexpr std::string_view kL2Link2Label = "Layer 2 Link 2 State: ";
inline constexpr std::string_view kL3Link2Label = "Layer 3 Link 2 State: ";

// Trace commands.
inline constexpr std::string_view kRestartTraceQuestion =
    "Trace must be stopped and restarted before the new settings are activated.\n"
    "Do you want to reinitialize the trace now?";
inline constexpr std::string_view kInformationCaption = "Information";
// Shown when the trace was stopped for new settings but could not be enabled again.
inline constexpr std::string_view kCouldNotRestartTraceText = "Could not restart trace.";
// Shown when enabling fails after the first kind of trace was switched on; the reader is not
// started then.
inline constexpr std::string_view kCouldNotStartTraceText = "Could not start trace.";
// The capture file's path follows directly, and the whole goes to the trace status text once the
// reader runs.
inline constexpr std::string_view kTraceStatusPrefix = "TRACE: Reading from ";
inline constexpr std::string_view kCardStatusTitle = "Card Status";
inline constexpr std::string_view kAdapterInformationCaption = "Adapter Information";
inline constexpr std::string_view kCardNotRespondingText = "The card is not responding.";
// Our own: the driver's standing read failed and the connection's monitor thread has ended.
inline constexpr std::string_view kConnectionLostText = "the connection to the adapter was lost";

// Replaces the "%d" of format with value; a format without one is returned as it stands.
// The number is the system's 32-bit result or status code, shown signed as "%d" shows it
// (0xFFFFFFFF is -1).
std::string FormatNumbered(std::string_view format, std::int32_t value);

}  // namespace tovik::connection
