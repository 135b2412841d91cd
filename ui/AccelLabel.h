#pragma once

#include <QWidget>

namespace orvanta {

/**
 * A one-line label that sizes itself to its text and draws "&" as an underline of the next
 * character, keeping its top-left corner where it was placed. QLabel only treats "&" that way
 * when it has a buddy, and it does not size itself on its own.
 */
class AccelLabel : public QWidget {
    Q_OBJECT
public:
    explicit AccelLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToText();

    QString text_;
};

} // namespace orvanta
