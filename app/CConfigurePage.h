#pragma once
// The "Configuration Info" page of the information sheet: the switch type, terminal management
// (shown only for an AT&T switch type) and each link's telephone number and SPID, as the adapter's
// setup stored them. It only shows.

#include <QWidget>

#include <string>

class QLabel;

namespace tovik::app {

class CConfigurePage : public QWidget {
    Q_OBJECT

public:
    explicit CConfigurePage(QWidget* parent = nullptr);

    // The members into the controls; the terminal management line shown only for "ATT" types.
    void OnInitDialog();

    std::string m_strPhone1 = kNotConfigured;
    std::string m_strPhone2 = kNotConfigured;
    std::string m_strSpid1 = kNotConfigured;
    std::string m_strSpid2 = kNotConfigured;
    std::string m_strSwitchType = kNotConfigured;
    std::string m_strTermMgmt = kNotConfigured;

private:
    static constexpr const char* kNotConfigured = "Not Configured";

    QLabel* m_switchType;
    QLabel* m_termMgmtLabel;
    QLabel* m_termMgmt;
    QLabel* m_phone1;
    QLabel* m_spid1;
    QLabel* m_phone2;
    QLabel* m_spid2;
};

}  // namespace tovik::app
