#pragma once
// The About box: the program's icon, name and version and a line about what it is for.

class QWidget;

namespace tovik::app {

void ShowAboutDialog(QWidget* parent);

}  // namespace tovik::app
