#pragma once
// The About box: the program's picture, its name and version, a line about what it is for, OK.

#include <QDialog>

namespace tovik::app {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tovik::app
