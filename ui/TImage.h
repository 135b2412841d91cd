#pragma once

#include <memory>

#include <QWidget>

namespace orvanta {

class JpegPicture;

/**
 * A picture box: holds at most one picture and draws it by the fit rule, anchored at its
 * top-left corner, with the window's colour showing wherever the picture does not cover it.
 * A picture whose data fails to decode at its first painting is reported once; what was
 * decoded stays on show.
 */
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    /** Replaces the picture; the old one is freed. */
    void setPicture(std::unique_ptr<JpegPicture> picture);
    /** The picture's natural size; an empty box counts as 0 x 0. */
    QSize pictureSize() const;
    bool isEmpty() const { return !picture_; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<JpegPicture> picture_;
};

} // namespace orvanta
