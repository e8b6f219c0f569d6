/*
 * Builds a message box on the stack from the fixed About texts and the icon, then blocks in exec
 * until the user closes it.
 */
#include "app/AboutDialog.h"

#include "app/AppStrings.h"

#include <QIcon>
#include <QMessageBox>

namespace tovik::app {

void ShowAboutDialog(QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromLatin1(kAboutCaption));
    box.setIconPixmap(QIcon(QStringLiteral(":/icons/128.svg")).pixmap(48, 48));
    box.setText(QString::fromLatin1(kAboutVersion));
    box.setInformativeText(QString::fromLatin1(kAboutNotice));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace tovik::app
