#pragma once

#include <memory>

#include <QMargins>
#include <QRect>
#include <QWidget>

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
     * knows them. Where the frame becomes known or changes while the window keeps the size
     * the program gave it (a window manager frames the shown window, the toolkit's own
     * decoration comes), the client area follows, so that the outer size stays the one asked
     * for; once the desktop has sized the window otherwise (maximized, or resized by the user),
     * its frame and size stay theirs.
     */
    void setOuterBounds(const QRect& outer);

    /** The screen's rectangle in this window's own units (logical pixels). */
    QRect screenArea(const QScreen& screen) const;

    /**
     * Shows the hidden window in front, activated. Its size is fixed until the desktop has
     * placed it and made it active: GNOME maximizes a new window that covers most of its
     * monitor, and leaves one alone whose size cannot change. From then on the user can resize
     * and maximize it. With more than one monitor on Wayland it belongs to `mainWindow`, which
     * KDE Plasma places it by.
     */
    void showInFront(const QWidget& mainWindow);

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /** The frame and caption around the client area, as far as the program knows them. */
    QMargins knownFrame() const;
    void applyOuterBounds();
    void followFrame();
    void unpinSize();

    QRect wantedOuter_;
    QMargins appliedFrame_;
    // The client area's size the program gave the window last.
    QSize appliedClient_;
    // While the first frame of a showing is on its way: the size limits to give back after.
    bool sizePinned_ = false;
    QSize freeMinimum_;
    QSize freeMaximum_;
    // The size the compositor may still answer the fixed size with, once it is free again.
    QSize staleAnswer_;
    std::unique_ptr<WaylandOutputs> outputs_;
    std::unique_ptr<FrameExtentsWatch> frameWatch_;
};

extern TForm2* Form2;

} // namespace orvanta
