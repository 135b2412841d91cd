/*
 * Splits a label text into its drawn characters and the positions to underline.
 */
#include "ui/AccelText.h"

namespace orvanta {

AccelText accelText(const QString& text)
{
    AccelText result;
    result.shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            result.shown += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            result.shown += u'&';
            ++i;
        } else if (i + 1 < text.size()) {
            // The next character lands at this index; a lone "&" at the end is dropped.
            result.underlined.append(static_cast<int>(result.shown.size()));
        }
    }
    return result;
}

} // namespace orvanta
