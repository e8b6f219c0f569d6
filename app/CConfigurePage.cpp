/*
 * Lays out a read-only page and fills it in two steps. The constructor builds the labels with
 * placeholder texts; the owner then sets the public strings and calls OnInitDialog, which copies
 * them into the labels. A later change to the strings stays unseen until OnInitDialog runs again.
 */
#include "app/CConfigurePage.h"

#include "app/QtText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::app {
namespace {

// Only AT&T switch types have terminal management.
constexpr std::string_view kTermMgmtSwitchMark = "ATT";

// The control id becomes part of the object name, so 1000 gives "value1000". Plain text format
// keeps a stored string that looks like markup from being rendered as rich text.
QLabel* Value(int controlId, const char* placeholder, QWidget* parent)
{
    auto* value = new QLabel(QString::fromLatin1(placeholder), parent);
    value->setObjectName(QStringLiteral("value%1").arg(controlId));
    value->setTextFormat(Qt::PlainText);
    return value;
}

QGroupBox* LinkGroup(const char* title, QLabel* phone, QLabel* spid, QWidget* parent)
{
    auto* group = new QGroupBox(QString::fromLatin1(title), parent);
    auto* form = new QFormLayout(group);
    // Both labels were made as children of the page; from here on the group owns them.
    phone->setParent(group);
    spid->setParent(group);
    form->addRow(QStringLiteral("Telephone:"), phone);
    form->addRow(QStringLiteral("SPID:"), spid);
    return group;
}

}  // namespace

CConfigurePage::CConfigurePage(QWidget* parent)
    : QWidget(parent),
      m_switchType(Value(1000, "Switch type string", this)),
      m_termMgmtLabel(new QLabel(QStringLiteral("Terminal Mgmt:"), this)),
      m_termMgmt(Value(1001, "Enable or Disabled", this)),
      m_phone1(Value(1002, "", this)),
      m_spid1(Value(1003, "", this)),
      m_phone2(Value(1004, "", this)),
      m_spid2(Value(1005, "", this))
{
    m_termMgmtLabel->setObjectName(QStringLiteral("label1006"));
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Switch Type:"), m_switchType);
    top->addRow(m_termMgmtLabel, m_termMgmt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LinkGroup(" Link1 ISDN Configuration ", m_phone1, m_spid1, this));
    layout->addWidget(LinkGroup(" Link 2 ISDN Configuration ", m_phone2, m_spid2, this));
    layout->addStretch(1);
}

void CConfigurePage::OnInitDialog()
{
    // The search is case-sensitive and matches at any position: a type containing "ATT" shows the
    // line, one with "att" does not, and the default "Not Configured" hides it.
    const bool termMgmt = m_strSwitchType.find(kTermMgmtSwitchMark) != std::string::npos;
    m_termMgmtLabel->setVisible(termMgmt);
    m_termMgmt->setVisible(termMgmt);
    m_phone1->setText(Latin1(m_strPhone1));
    m_phone2->setText(Latin1(m_strPhone2));
    m_spid1->setText(Latin1(m_strSpid1));
    m_spid2->setText(Latin1(m_strSpid2));
    m_switchType->setText(Latin1(m_strSwitchType));
    m_termMgmt->setText(Latin1(m_strTermMgmt));
}

}  // namespace tovik::app
