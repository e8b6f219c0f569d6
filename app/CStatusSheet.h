#pragma once
// The sheet of the card status window: three pages, "Line", "Link 1" and "Link 2", each a column
// of labels with the texts the card status request gave. The pages only show; they are filled once
// when the window is made.

#include <QTabWidget>

#include <string>

class QLabel;

namespace tovik::app {

// A page of label and value rows; each value label is named "value<control id>".
class CStatusPage : public QWidget {
public:
    struct Row {
        const char* label;
        int controlId;
        const char* placeholder;
    };

protected:
    CStatusPage(std::initializer_list<Row> rows, QWidget* parent);
    // The value label of row, in the order given.
    QLabel* Value(int row) const { return m_values.at(row); }

private:
    QList<QLabel*> m_values;
};

class CLinePage : public CStatusPage {
public:
    explicit CLinePage(QWidget* parent = nullptr);
    // The texts into the labels.
    void UpdateData();

    std::string m_strReceivingSignal;
    std::string m_strLineStatus;
    std::string m_strTransmittingSignal;
};

// Link 1 and Link 2: the same two rows, on controls of their own.
class CLinkPage : public CStatusPage {
public:
    void UpdateData();

    std::string m_strLayer2State;
    std::string m_strLayer3State;

protected:
    CLinkPage(int layer2Id, int layer3Id, QWidget* parent);
};

class CLink1Page : public CLinkPage {
public:
    explicit CLink1Page(QWidget* parent = nullptr);
};

class CLink2Page : public CLinkPage {
public:
    explicit CLink2Page(QWidget* parent = nullptr);
};

class CStatusSheet : public QTabWidget {
    Q_OBJECT

public:
    explicit CStatusSheet(QWidget* parent = nullptr);

    // Every page's texts into its labels.
    void UpdateData();

    CLinePage m_linePage;
    CLink1Page m_link1Page;
    CLink2Page m_link2Page;
};

}  // namespace tovik::app
