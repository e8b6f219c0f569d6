#pragma once
// The adapter's information sheet, modal: "Configuration Info" and "Product Info" pages, OK and
// Cancel (no Apply), both of which just close it.

#include "connection/AdapterDocumentUi.h"

#include <QDialog>

#include <string_view>

class QTabWidget;

namespace tovik::app {

class CConfigurePage;
class CProductPage;

class CInformationSheet : public QDialog {
    Q_OBJECT

public:
    CInformationSheet(std::string_view caption, const connection::ConfigurationTexts& texts, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    CConfigurePage& ConfigurePage() const { return *m_configure; }

private:
    QTabWidget* m_tabs;
    CConfigurePage* m_configure;
    CProductPage* m_product;
};

void ShowInformationDialog(QWidget* parent, std::string_view caption, const connection::ConfigurationTexts& texts);

}  // namespace tovik::app
