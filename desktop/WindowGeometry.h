#pragma once

#include <QRect>

class QScreen;
class QWidget;

namespace orvanta {

/**
 * A window's position and size as the user sees it on screen: the outer rectangle, frame and
 * caption bar included. Qt's resize() works on the client area, so each setter takes off what
 * the window system reports for the frame (nothing before the frame is known, or where there is
 * none). Each changes only its own edge and neither activates nor raises the window.
 */
QRect outerRect(const QWidget& window);
void setOuterTop(QWidget& window, int top);
void setOuterLeft(QWidget& window, int left);
void setOuterWidth(QWidget& window, int width);
void setOuterHeight(QWidget& window, int height);

/** Takes a maximized or minimized window back to its normal state, showing it if it is shown. */
void restoreNormalState(QWidget& window);
/** The screen the window is on; the primary one while the window system has not said. */
QScreen& screenOf(const QWidget& window);

} // namespace orvanta
