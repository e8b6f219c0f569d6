#pragma once
// The "Product Info" page of the information sheet: the versions of the ISDN support library and
// of the two adapter drivers in the system directory, read from their version resources. A row
// whose file or value is missing keeps its placeholder; the firmware row is never shown.

#include <QWidget>

namespace tovik::app {

class CProductPage : public QWidget {
    Q_OBJECT

public:
    explicit CProductPage(QWidget* parent = nullptr);

    // Reads the four versions into their controls.
    void OnInitDialog();
};

}  // namespace tovik::app
