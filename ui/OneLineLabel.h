#pragma once

#include <QLabel>

namespace orvanta {

/**
 * A plain-text label that shows its text exactly as given ("&" included, no markup) and takes
 * the size of that text measured as one line, tabs expanded; an empty text is measured as one
 * blank, so the label keeps a height. Its top-left corner stays where it was placed. Being a
 * QLabel, it reaches screen readers with the role label and its text as its name.
 */
class OneLineLabel : public QLabel {
    Q_OBJECT
public:
    explicit OneLineLabel(QWidget* parent = nullptr);

    /** QLabel::setText, then the fit to the new text: call it through this class. */
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitToText();
};

} // namespace orvanta
