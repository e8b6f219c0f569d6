/*
 * Assembles a modal two-page sheet around texts handed in by the caller. The constructor first
 * fills the configuration page's fields, then adds both pages to the tabs, and only then runs
 * their set-up. The pages start without a parent; adding them to the tab widget gives them one,
 * which deletes them with the sheet.
 */
#include "app/InformationDialog.h"

#include "app/CConfigurePage.h"
#include "app/CProductPage.h"
#include "app/QtText.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tovik::app {

CInformationSheet::CInformationSheet(std::string_view caption, const connection::ConfigurationTexts& texts,
                                     QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_configure(new CConfigurePage), m_product(new CProductPage)
{
    setWindowTitle(Latin1(caption));
    m_configure->m_strPhone1 = texts.phone1;
    m_configure->m_strSpid1 = texts.spid1;
    m_configure->m_strPhone2 = texts.phone2;
    m_configure->m_strSpid2 = texts.spid2;
    m_configure->m_strSwitchType = texts.switchType;
    m_configure->m_strTermMgmt = texts.termMgmt;
    m_tabs->addTab(m_configure, QStringLiteral("Configuration Info"));
    m_tabs->addTab(m_product, QStringLiteral("Product Info"));
    m_tabs->setCurrentIndex(0);
    // Called by hand once the fields above are filled, so that the page's set-up can find them
    // there.
    m_configure->OnInitDialog();
    m_product->OnInitDialog();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void ShowInformationDialog(QWidget* parent, std::string_view caption, const connection::ConfigurationTexts& texts)
{
    // The sheet lives on the stack until exec returns, and its result is dropped.
    CInformationSheet sheet(caption, texts, parent);
    sheet.exec();
}

}  // namespace tovik::app
