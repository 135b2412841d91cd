#include "ui/OneLineLabel.h"

#include <QEvent>

namespace orvanta {

OneLineLabel::OneLineLabel(QWidget* parent)
    : QLabel(parent)
{
    // A file name is data: no markup, and without a buddy QLabel gives "&" no mnemonic meaning.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    // A name holding a line break still starts at the label's top edge, where one line fits.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    fitToText();
}

void OneLineLabel::setText(const QString& text)
{
    QLabel::setText(text);
    fitToText();
}

QSize OneLineLabel::sizeHint() const
{
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    return fontMetrics().size(Qt::TextSingleLine | Qt::TextExpandTabs, measured);
}

void OneLineLabel::fitToText()
{
    resize(sizeHint());
}

void OneLineLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        fitToText();
    QLabel::changeEvent(event);
}

} // namespace orvanta
