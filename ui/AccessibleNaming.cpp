/*
 * Takes a copy of the widget's accessible name and description and writes both back through a
 * plain reference, so the widget must outlive this object.
 */
#include "ui/AccessibleNaming.h"

#include <QWidget>

namespace orvanta {

AccessibleNaming::AccessibleNaming(QWidget& widget)
    : widget_(widget)
    , name_(widget.accessibleName())
    , description_(widget.accessibleDescription())
{
}

AccessibleNaming::~AccessibleNaming()
{
    if (kept_)
        return;
    widget_.setAccessibleName(name_);
    widget_.setAccessibleDescription(description_);
}

} // namespace orvanta
