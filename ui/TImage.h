#pragma once

#include <memory>

#include <QWidget>

namespace orvanta {

class JpegPicture;

/**
 * A picture box: holds at most one picture and draws it by the fit rule, anchored at its
 * top-left corner, with the window's colour showing wherever the picture does not cover it.
 * The picture decodes on the picture workers; until it has, the box shows only the window's
 * colour, and it draws itself again when the decode is done. A picture whose data fails to
 * decode is reported at the box's first painting after that, once; what was decoded stays on
 * show.
 */
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    /** Replaces the picture and starts its decode if none has started; the old one is let go. */
    void setPicture(std::shared_ptr<JpegPicture> picture);
    const std::shared_ptr<JpegPicture>& picture() const { return picture_; }
    /** The picture's natural size; an empty box counts as 0 x 0. */
    QSize pictureSize() const;
    bool isEmpty() const { return !picture_; }
    /** True when there is nothing left to decode before the box can show its picture. */
    bool isPictureDecoded() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<JpegPicture> picture_;
    bool failureReported_ = false;
};

} // namespace orvanta
