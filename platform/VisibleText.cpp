/*
 * Decodes bytes as UTF-8, then rebuilds the text one code point at a time, swapping each character
 * whose Unicode category could disturb the display for a visible mark.
 */
#include "platform/VisibleText.h"

#include <QChar>

namespace orvanta {

namespace {

void appendMarked(QString& text, char32_t c, Tabs tabs)
{
    // The order of these tests matters: breaksReordersOrHides also holds for tab, the other C0
    // controls and DEL, which would show as "<U+XXXX>" if it came first.
    if (c == U'\t' && tabs == Tabs::Kept) {
        text += QLatin1Char('\t');
    } else if (c < 0x20) {
        text += QChar(static_cast<char16_t>(0x2400 + c));
    } else if (c == 0x7F) {
        text += QChar(u'\u2421');
    } else if (breaksReordersOrHides(c)) {
        // Padded to at least four digits: 0x85 gives "<U+0085>", 0xE0001 gives "<U+E0001>".
        text += QStringLiteral("<U+%1>").arg(QString::number(static_cast<uint>(c), 16).toUpper(), 4,
                                             QLatin1Char('0'));
    } else if (QChar::requiresSurrogates(c)) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(static_cast<char16_t>(c));
    }
}

} // namespace

QString visibleText(std::string_view bytes, Tabs tabs)
{
    const QString decoded = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    text.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded[i].unicode();
        // fromUtf8 makes no lone surrogates: a high one always has its low one after it.
        if (QChar::isHighSurrogate(c) && i + 1 < decoded.size()) {
            // Joined before the category test: each half alone counts as a surrogate, so a format
            // character such as U+E0001 would pass unmarked.
            c = QChar::surrogateToUcs4(decoded[i], decoded[i + 1]);
            ++i;
        }
        appendMarked(text, c, tabs);
    }
    return text;
}

bool breaksReordersOrHides(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace orvanta
