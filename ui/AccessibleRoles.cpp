#include "ui/AccessibleRoles.h"

#include <QAccessibleWidget>

#include "ui/ReportBox.h"
#include "ui/ReportBoxAccessible.h"
#include "ui/SpokenNotice.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta {
namespace {

// Qt asks with each class name from the object's own up to QObject; answering only for the
// object's own class leaves every other widget to Qt's factories.
QAccessibleInterface* roleFor(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || className != QLatin1String(widget->metaObject()->className()))
        return nullptr;
    if (qobject_cast<TForm1*>(widget) || qobject_cast<TForm2*>(widget))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (qobject_cast<TImage*>(widget))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (qobject_cast<SpokenNotice*>(widget))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* report = qobject_cast<ReportBox*>(widget))
        return new ReportBoxAccessible(report);
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFor);
        return true;
    }();
    (void)installed;
}

} // namespace orvanta
