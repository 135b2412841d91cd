/*
 * Supplies the two fonts, each with a style hint to guide the substitute if its family is missing.
 */
#include "ui/Fonts.h"

namespace orvanta {

QFont formFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont reportFont()
{
    // Liberation Mono has Courier New's metrics.
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Set in pixels, so the size does not follow the screen's DPI.
    font.setPixelSize(13);
    return font;
}

} // namespace orvanta
