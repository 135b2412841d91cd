#pragma once

#include <memory>

#include <QMargins>
#include <QRect>
#include <QWidget>

#include "ui/PictureWindowSizing.h"

class QScreen;

namespace orvanta {

class FrameExtentsWatch;
class TImage;
class WaylandOutputs;

/** The picture window: the current picture large. Closing it only hides it. */
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    TImage* Image1;

    /**
     * Gives the window this outer rectangle, frame and caption included as far as the program
     * knows them. While the window keeps the size the program gave it, a frame that comes or
     * changes is made room for inside it; once the desktop has sized it otherwise (maximized, or
     * resized by the user), its frame and size stay theirs.
     */
    void setOuterBounds(const QRect& outer);

    /** The screen's rectangle in this window's own units (logical pixels). */
    QRect screenArea(const QScreen& screen) const;

    /**
     * Shows the hidden window in front, activated, its size fixed until the desktop has placed
     * and activated it (GNOME would maximize it: docs/desktops.md). With more than one monitor on
     * Wayland it belongs to `mainWindow`, which KDE Plasma places it by.
     */
    void showInFront(const QWidget& mainWindow);

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /** The frame and caption around the client area, as far as the program knows them. */
    QMargins knownFrame() const;
    WindowLook look() const;
    void moveSizing(const SizingInput& input);
    void act(const SizingAction& action);

    PictureWindowSizing sizing_;
    std::unique_ptr<WaylandOutputs> outputs_;
    std::unique_ptr<FrameExtentsWatch> frameWatch_;
};

extern TForm2* Form2;

} // namespace orvanta
