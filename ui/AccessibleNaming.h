#pragma once

#include <QString>

class QWidget;

namespace orvanta {

/** What a screen reader is told a widget is, given back as it was unless kept. */
class AccessibleNaming {
public:
    explicit AccessibleNaming(QWidget& widget);
    ~AccessibleNaming();
    AccessibleNaming(const AccessibleNaming&) = delete;
    AccessibleNaming& operator=(const AccessibleNaming&) = delete;
    void keep() { kept_ = true; }

private:
    QWidget& widget_;
    QString name_;
    QString description_;
    bool kept_ = false;
};

} // namespace orvanta
