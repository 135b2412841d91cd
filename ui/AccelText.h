#pragma once

#include <QList>
#include <QString>

namespace orvanta {

/** A label text as drawn: a single "&" is not drawn and underlines the character after it. */
struct AccelText {
    QString shown;
    QList<int> underlined; ///< positions in `shown`
};

/** "a&b.jpg" shows "ab.jpg" with the b underlined; "a&&b.jpg" shows "a&b.jpg". */
AccelText accelText(const QString& text);

} // namespace orvanta
