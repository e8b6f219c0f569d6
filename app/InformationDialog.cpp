#include "app/InformationDialog.h"

#include "app/QtText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace tovik::app {
void ShowInformationDialog(QWidget* parent, std::string_view caption, const connection::ConfigurationTexts& texts)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(Latin1(caption));
    auto* form = new QFormLayout(&dialog);
    const std::pair<const char*, const std::string*> rows[] = {
        {"Switch type", &texts.switchType}, {"Terminal management", &texts.termMgmt},
        {"Telephone 1", &texts.phone1},     {"SPID 1", &texts.spid1},
        {"Telephone 2", &texts.phone2},     {"SPID 2", &texts.spid2},
    };
    for (const auto& [label, text] : rows)
        form->addRow(QString::fromLatin1(label), new QLabel(Latin1(*text), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    form->addRow(buttons);
    dialog.exec();
}

}  // namespace tovik::app
