#pragma once
// The adapter's information, modal: for now the six configuration texts in a plain form.

#include "connection/AdapterDocumentUi.h"

#include <string_view>

class QWidget;

namespace tovik::app {

void ShowInformationDialog(QWidget* parent, std::string_view caption, const connection::ConfigurationTexts& texts);

}  // namespace tovik::app
