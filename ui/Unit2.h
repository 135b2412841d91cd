#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

namespace orvanta {

class TImage;

/** The picture window: the current picture large. Closing it only hides it. */
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    TImage* Image1;

    /**
     * Gives the window this outer rectangle, frame and caption included as far as the program
     * knows them. Where the frame becomes known or changes later (a window manager frames the
     * shown window, the toolkit's own decoration comes), the client area follows once, so that
     * the outer size stays the one asked for; a size the user gives the window afterwards stays.
     */
    void setOuterBounds(const QRect& outer);

signals:
    /** The window went out of sight, closed by the user most often. */
    void hidden();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /** The frame and caption around the client area, as far as the program knows them. */
    QMargins knownFrame() const;
    void applyOuterBounds();

    QRect wantedOuter_;
    QMargins appliedFrame_;
};

extern TForm2* Form2;

} // namespace orvanta
