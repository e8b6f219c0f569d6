#pragma once
// A line of plain text that asks for the room of its whole text and, given less, shows it cut in
// the middle ("…" for what is left out), so that both the start and the end of a long path stay
// readable; its tooltip holds the whole text.

#include <QString>
#include <QWidget>

namespace tovik::app {

class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    // The text as it shows at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

}  // namespace tovik::app
