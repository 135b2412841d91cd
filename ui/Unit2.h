#pragma once

#include <QWidget>

namespace orvanta {

class TImage;

/** The picture window: the current picture large. Closing it only hides it. */
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    TImage* Image1;
};

extern TForm2* Form2;

} // namespace orvanta
