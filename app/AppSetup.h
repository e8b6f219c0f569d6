#pragma once
// What the program and its tests set up once QApplication exists: the names its settings are kept
// under and the resources of the menus and tool bar.

namespace tovik::app {

void SetUpApplication();

}  // namespace tovik::app
