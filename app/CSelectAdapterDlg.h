#pragma once
// The adapter selection dialog: the adapters in table order, unsorted, each marked " - Inactive"
// while the program does not hold it. OK takes the selected one (with nothing selected the dialog
// stays open); Cancel gives up the opening.

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace tovik::app {

class CSelectAdapterDlg : public QDialog {
    Q_OBJECT

public:
    // names: the adapters' 8-bit names; inUse: the application's in-use flags by adapter index.
    CSelectAdapterDlg(const std::vector<std::string>& names, const std::array<int, 8>& inUse,
                      QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // Runs the dialog: the chosen index, or nothing after Cancel.
    std::optional<int> Choose();

    void accept() override;

private:
    QListWidget* m_list;
    int m_nChosen = -1;
};

}  // namespace tovik::app
