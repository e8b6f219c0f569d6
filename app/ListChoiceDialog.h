#pragma once
// A modal list to choose one entry from, with OK and Cancel: the New command's choice of document
// kind.

#include <QDialog>
#include <QStringList>

#include <optional>

class QListWidget;

namespace tovik::app {

class ListChoiceDialog : public QDialog {
    Q_OBJECT

public:
    ListChoiceDialog(const QString& caption, const QStringList& entries, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // The chosen entry's position, or nothing on Cancel.
    std::optional<int> Choose();

private:
    QListWidget* m_list;
};

}  // namespace tovik::app
