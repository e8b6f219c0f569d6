#pragma once
// The program's open and save dialogs: Qt's own (never the desktop's), so default extensions,
// filters and the filter index behave the same everywhere. Filters come as the program writes
// them, "Name (*.x)|*.x|Name (*.y)|*.y||"; filter positions are 1-based.

#include "connection/AdapterDocumentUi.h"

#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace tovik::app {

// The filter names, "Name (*.x)", in their order.
QStringList ParseFileFilter(std::string_view filter);

// The open dialog; the chosen file must exist. The chosen full path, or nothing on Cancel.
std::optional<std::string> AskOpenFile(QWidget* parent, std::string_view defaultExtension,
                                       std::string_view initialName, std::string_view filter);
// The save dialog; a name typed without an extension gets the default one, whichever filter is
// chosen (the caller decides what a name and filter that disagree mean).
std::optional<connection::SaveFileChoice> AskSaveFile(QWidget* parent, const connection::SaveFileDialog& dialog);

}  // namespace tovik::app
