#pragma once
// Command ids as the menus, the tool bar and the keys send them. The platform's commands keep the
// numbers its menus and accelerators have always used; the program's own are numbered from 32789.
// A window answers a command by registering a handler for the id (Commands.h).

#include <cstdint>

namespace tovik::docview {

using CommandId = std::uint32_t;

// The program's commands.
inline constexpr CommandId kCmdCardStatus = 32789;
inline constexpr CommandId kCmdOpenTraceFile = 32790;  // adapter and log menus; does what 32791 does
inline constexpr CommandId kCmdOpenLogFile = 32791;    // main menu
inline constexpr CommandId kCmdCardStatistics = 32793;
inline constexpr CommandId kCmdInformation = 32794;
inline constexpr CommandId kCmdSaveDiagnostics = 32795;
// A command nothing handles, so an item that sends it shows disabled. The adapter menu's Open
// Adapter item sends kCmdFileOpen instead, so that the item and Ctrl+O agree.
inline constexpr CommandId kCmdAdapterMenuOpen = 32797;
inline constexpr CommandId kCmdDChannelTrace = 32803;
inline constexpr CommandId kCmdAsciiTrace = 32804;
inline constexpr CommandId kCmdLayer1Trace = 32805;
inline constexpr CommandId kCmdExportPcap = 32810;  // adapter and log menus
inline constexpr CommandId kCmdViewCalls = 32811;     // adapter and log menus
inline constexpr CommandId kCmdViewProblems = 32812;  // adapter and log menus
// Sent to the main window when the card status sheet is destroyed.
inline constexpr CommandId ID_CARD_STATUS_CLOSED = 821;

// The platform's commands.
inline constexpr CommandId kCmdFileNew = 57600;  // Ctrl+N only
inline constexpr CommandId kCmdFileOpen = 57601;  // Open Adapter, or the adapter document's reopen
inline constexpr CommandId kCmdFileSave = 57603;
inline constexpr CommandId kCmdFilePrintSetup = 57606;
inline constexpr CommandId kCmdFilePrint = 57607;
inline constexpr CommandId kCmdEditCopy = 57634;
inline constexpr CommandId kCmdEditCut = 57635;
inline constexpr CommandId kCmdEditPaste = 57637;
inline constexpr CommandId kCmdEditUndo = 57643;
inline constexpr CommandId kCmdWindowNew = 57648;
inline constexpr CommandId kCmdWindowArrange = 57649;
inline constexpr CommandId kCmdWindowCascade = 57650;
inline constexpr CommandId kCmdWindowTile = 57651;
inline constexpr CommandId kCmdAppAbout = 57664;
inline constexpr CommandId kCmdNextPane = 57680;  // F6
inline constexpr CommandId kCmdPrevPane = 57681;  // Shift+F6
inline constexpr CommandId kCmdViewToolbar = 59392;
inline constexpr CommandId kCmdViewStatusBar = 59393;

// Status bar indicators; they take update states the way commands do.
inline constexpr CommandId kIndicatorCaps = 59137;
inline constexpr CommandId kIndicatorNum = 59138;
inline constexpr CommandId kIndicatorScroll = 59139;

}  // namespace tovik::docview
