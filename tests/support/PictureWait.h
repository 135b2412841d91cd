#pragma once

#include <QTest>
#include <QWidget>

#include "ui/TImage.h"

namespace orvanta::test {

/**
 * Waits, at most a minute, until every picture box in widget (or widget itself) has its
 * picture decoded, so that a painting shows it. Pictures decode off the window's thread and a
 * box paints nothing of a picture that is still decoding.
 */
inline bool waitForPictures(const QWidget& widget)
{
    return QTest::qWaitFor(
        [&] {
            if (const auto* box = qobject_cast<const TImage*>(&widget);
                box && !box->isPictureDecoded())
                return false;
            for (const TImage* box : widget.findChildren<const TImage*>()) {
                if (!box->isPictureDecoded())
                    return false;
            }
            return true;
        },
        60000);
}

/** The widget as painted once its pictures are decoded. */
inline QImage grabDecoded(QWidget& widget)
{
    EXPECT_TRUE(waitForPictures(widget)) << "a picture is still decoding after a minute";
    return widget.grab().toImage();
}

} // namespace orvanta::test
