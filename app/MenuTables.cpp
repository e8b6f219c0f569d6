/*
 * Holds the menus, keys and tool bar as constant tables and hands them out as views or by linear
 * search. Item tables are built first, popups refer to them, and a menu number selects a list of
 * popups. Everything has static storage, so callers may keep the spans and string views they get.
 * The command id ties the tables together: the same id may stand in several menus, under several
 * keys and on a button. A new command therefore has to be entered in each table that concerns it,
 * including the list of all commands.
 */
#include "app/MenuTables.h"

#include <algorithm>
#include <array>

namespace tovik::app {
namespace {

using namespace docview;

// Texts used in more than one menu are named once so that the item reads the same in each. The
// ampersand marks the letter that picks the item from the keyboard.
constexpr std::string_view kOpenAdapterText = "&Open Adapter...\tCtrl+O";
constexpr std::string_view kAboutText = "&About TovikMon...";
constexpr std::string_view kExportPcapText = "Export to pcap...";

constexpr auto kMainFile = std::to_array<MenuItem>({
    {kCmdFileOpen, kOpenAdapterText},
    {kCmdOpenLogFile, "Open Log File..."},
});
constexpr auto kAdapterFile = std::to_array<MenuItem>({
    {kCmdFileOpen, kOpenAdapterText},
    {kCmdOpenTraceFile, "Open &Trace File\tCtrl+T"},
    {kCmdFileSave, "&Save Trace File"},
    {kCmdExportPcap, kExportPcapText},
    {0, {}},
    {kCmdSaveDiagnostics, "Save &Diagnostics..."},
});
// The text belongs to the item, not to the command: kCmdOpenTraceFile reads "Open Log File..."
// here and "Open Trace File" in the adapter menu. The Ctrl+S after the tab is only shown; the key
// itself is bound in kAccelerators.
constexpr auto kLogFile = std::to_array<MenuItem>({
    {kCmdFileOpen, kOpenAdapterText},
    {kCmdOpenTraceFile, "Open &Log File..."},
    {kCmdFileSave, "&Save Log File\tCtrl+S"},
    {kCmdExportPcap, kExportPcapText},
});

// View items that more than one window kind shows, defined once and copied into the tables below.
constexpr MenuItem kToolbarItem{kCmdViewToolbar, "&Toolbar"};
constexpr MenuItem kStatusBarItem{kCmdViewStatusBar, "&Status Bar"};
constexpr MenuItem kCallsItem{kCmdViewCalls, "&Calls"};
constexpr MenuItem kProblemsItem{kCmdViewProblems, "&Problems"};
constexpr auto kMainView = std::to_array<MenuItem>({kToolbarItem, kStatusBarItem});
constexpr auto kAdapterView = std::to_array<MenuItem>({
    kToolbarItem,
    kStatusBarItem,
    {0, {}},
    {kCmdCardStatus, "Card S&tatus"},
    {kCmdCardStatistics, "Card Stat&istics"},
    {kCmdInformation, "I&nformation..."},
    {0, {}},
    kCallsItem,
    kProblemsItem,
});
constexpr auto kLogView = std::to_array<MenuItem>({kToolbarItem, kStatusBarItem, {0, {}}, kCallsItem, kProblemsItem});

constexpr auto kAdapterTrace = std::to_array<MenuItem>({
    {kCmdDChannelTrace, "D Channel Trace"},
    {kCmdAsciiTrace, "ASCII Trace"},
    {kCmdLayer1Trace, "Layer 1 Trace"},
});

constexpr auto kWindow = std::to_array<MenuItem>({
    {kCmdWindowNew, "&New Window"},
    {kCmdWindowCascade, "&Cascade"},
    {kCmdWindowTile, "&Tile"},
    {kCmdWindowArrange, "&Arrange Icons"},
});

constexpr auto kHelp = std::to_array<MenuItem>({{kCmdAppAbout, kAboutText}});

// Each popup keeps only a span over its item table, so the tables must be defined before this
// point and must outlive it, as namespace-scope constants do.
constexpr auto kMainMenu = std::to_array<PopupMenu>({
    {"&File", kMainFile},
    {"&View", kMainView},
    {"&Help", kHelp},
});
constexpr auto kAdapterMenu = std::to_array<PopupMenu>({
    {"&File", kAdapterFile},
    {"&View", kAdapterView},
    {"&Trace", kAdapterTrace},
    {"&Window", kWindow},
    {"&Help", kHelp},
});
constexpr auto kLogMenu = std::to_array<PopupMenu>({
    {"&File", kLogFile},
    {"&View", kLogView},
    {"&Window", kWindow},
    {"&Help", kHelp},
});

// A command may have several keys, as undo has Ctrl+Z and Alt+Backspace, but each key stands here
// once. Code that looks up a key by its command must expect more than one match.
constexpr auto kAccelerators = std::to_array<Accelerator>({
    {"Ctrl+N", kCmdFileNew},       {"Ctrl+O", kCmdFileOpen},         {"Ctrl+S", kCmdFileSave},
    {"Ctrl+P", kCmdFilePrint},     {"Ctrl+Z", kCmdEditUndo},         {"Alt+Backspace", kCmdEditUndo},
    {"Ctrl+X", kCmdEditCut},       {"Shift+Del", kCmdEditCut},       {"Ctrl+C", kCmdEditCopy},
    {"Ctrl+Ins", kCmdEditCopy},    {"Ctrl+V", kCmdEditPaste},        {"Shift+Ins", kCmdEditPaste},
    {"F6", kCmdNextPane},          {"Shift+F6", kCmdPrevPane},
});

// The two zeros split seven buttons into groups of two, three and two.
constexpr auto kToolBar = std::to_array<CommandId>({
    kCmdFileOpen, kCmdFileSave, 0, kCmdEditCut, kCmdEditCopy, kCmdEditPaste, 0, kCmdFilePrint, kCmdAppAbout,
});

struct ToolIcon {
    CommandId id;
    std::string_view path;
};
// Every nonzero id in kToolBar has its entry here; a button added there without one would get an
// empty icon path. The leading ":/" makes these Qt resources, not files on disk.
constexpr auto kToolIcons = std::to_array<ToolIcon>({
    {kCmdFileOpen, ":/toolbar/open.svg"},   {kCmdFileSave, ":/toolbar/save.svg"},
    {kCmdEditCut, ":/toolbar/cut.svg"},     {kCmdEditCopy, ":/toolbar/copy.svg"},
    {kCmdEditPaste, ":/toolbar/paste.svg"}, {kCmdFilePrint, ":/toolbar/print.svg"},
    {kCmdAppAbout, ":/toolbar/about.svg"},
});

// CommandBinding makes an action checkable from this list and passes on the checked state only to
// checkable actions. A command left out, such as kCmdViewCalls, shows no check mark even if its
// update handler sets one.
constexpr auto kCheckCommands = std::to_array<CommandId>({
    kCmdViewToolbar, kCmdViewStatusBar, kCmdCardStatus, kCmdCardStatistics, kCmdDChannelTrace, kCmdAsciiTrace,
    kCmdLayer1Trace,
});

// Commands of the menus, keys and buttons, and those only Ctrl+N or no item reaches.
constexpr auto kAllCommands = std::to_array<CommandId>({
    kCmdFileNew, kCmdFileOpen, kCmdOpenLogFile, kCmdOpenTraceFile, kCmdFileSave, kCmdSaveDiagnostics,
    kCmdFilePrint, kCmdEditUndo, kCmdEditCut, kCmdEditCopy, kCmdEditPaste, kCmdViewToolbar, kCmdViewStatusBar,
    kCmdCardStatus, kCmdCardStatistics, kCmdInformation, kCmdDChannelTrace, kCmdAsciiTrace, kCmdLayer1Trace,
    kCmdWindowNew, kCmdWindowCascade, kCmdWindowTile, kCmdWindowArrange, kCmdAppAbout, kCmdNextPane,
    kCmdPrevPane, kCmdExportPcap, kCmdViewCalls, kCmdViewProblems,
});

}  // namespace

std::span<const PopupMenu> MenuPopups(unsigned menuId)
{
    // Number 134, for example, gives File, View, Window and Help, without the Trace popup that 129
    // has. An unknown number gives an empty span, so a caller looping over it adds nothing.
    switch (menuId) {
    case 128:
        return kMainMenu;
    case 129:
        return kAdapterMenu;
    case 134:
        return kLogMenu;
    default:
        return {};
    }
}

std::span<const Accelerator> MainAccelerators()
{
    return kAccelerators;
}

std::span<const CommandId> ToolBarButtons()
{
    return kToolBar;
}

std::string_view ToolBarIcon(CommandId id)
{
    // A separator's 0 or a command without a button matches no entry and gives an empty path
    // instead of an error.
    const auto* it = std::find_if(kToolIcons.begin(), kToolIcons.end(), [id](const ToolIcon& icon) { return icon.id == id; });
    return it == kToolIcons.end() ? std::string_view() : it->path;
}

bool IsCheckCommand(CommandId id)
{
    return std::find(kCheckCommands.begin(), kCheckCommands.end(), id) != kCheckCommands.end();
}

std::span<const CommandId> AllCommands()
{
    return kAllCommands;
}

}  // namespace tovik::app
