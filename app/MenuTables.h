#pragma once
// The program's menus, accelerators and tool bar, as tables. Menu 128 is the main frame's while no
// document window is open, 129 that of adapter windows (trace and statistics), 134 that of log
// windows. An item with id 0 is a separator.

#include "docview/CommandIds.h"

#include <span>
#include <string_view>

namespace tovik::app {

struct MenuItem {
    docview::CommandId id;  // 0: separator
    std::string_view text;  // after a tab, the key shown beside the item
};

struct PopupMenu {
    std::string_view title;
    std::span<const MenuItem> items;
};

struct Accelerator {
    std::string_view key;  // in the toolkit's portable key-sequence notation
    docview::CommandId id;
};

// The popups of menu 128, 129 or 134; empty for any other id.
std::span<const PopupMenu> MenuPopups(unsigned menuId);

// Accelerator table 128, in force in every window.
std::span<const Accelerator> MainAccelerators();

// Tool bar 128 in order; 0 is a separator.
std::span<const docview::CommandId> ToolBarButtons();
// The icon of a tool bar button, as a resource path.
std::string_view ToolBarIcon(docview::CommandId id);

// Commands whose item carries a check mark when the update handler sets one.
bool IsCheckCommand(docview::CommandId id);

// Every command some menu, key or button sends, each once.
std::span<const docview::CommandId> AllCommands();

}  // namespace tovik::app
