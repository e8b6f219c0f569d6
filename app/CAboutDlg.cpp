/*
 * Builds a fixed-size About box entirely in the constructor: the widgets are children of the
 * dialog, so they go with it, a grid places them, and the OK button ends the dialog through
 * QDialog::accept.
 */
#include "app/CAboutDlg.h"

#include "app/AppStrings.h"
#include "app/QtText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace tovik::app {
namespace {

constexpr const char* kBitmap = ":/bitmaps/141.svg";
constexpr QSize kBitmapSize(96, 72);

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Latin1(kAboutCaption));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("bitmap141"));
    picture->setPixmap(QIcon(QString::fromLatin1(kBitmap)).pixmap(kBitmapSize));
    auto* version = new QLabel(Latin1(kAboutVersion), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    auto* notice = new QLabel(Latin1(kAboutNotice), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    layout->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(version, 1, 1);
    layout->addWidget(notice, 2, 1, Qt::AlignTop);
    layout->addWidget(buttons, 0, 2, 3, 1, Qt::AlignTop);
    // Row 0 holds nothing in the middle column, so this height pushes the version text at least 12
    // pixels below the top of the picture, which spans all three rows.
    layout->setRowMinimumHeight(0, 12);
    // Taken last, because the size hint counts only what the layout already holds.
    setFixedSize(sizeHint());
}

}  // namespace tovik::app
