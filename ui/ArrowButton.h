#pragma once

#include <QPushButton>

namespace orvanta {

/** A push button showing a drawn arrow about 11 pixels high, left or right. */
class ArrowButton : public QPushButton {
    Q_OBJECT
public:
    enum class Direction { Left, Right };
    ArrowButton(Direction direction, QWidget* parent = nullptr);
    Direction direction() const { return direction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction direction_;
};

} // namespace orvanta
