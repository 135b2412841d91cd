#include "desktop/ActivateOnKey.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace orvanta {
namespace {

constexpr char kFilterName[] = "orvanta-activate-on-key";

class ActivateOnKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A typed key is first offered as a shortcut override to the widget it goes to, before
        // any shortcut is looked up: the moment to catch up.
        if (event->type() == QEvent::ShortcutOverride && event->spontaneous()) {
            if (auto* widget = qobject_cast<QWidget*>(watched))
                catchUpWith(*widget->window());
        }
        return false;
    }

private:
    static void catchUpWith(QWidget& window)
    {
        if (QApplication::activeWindow() == &window || !window.isVisible() ||
            QApplication::activePopupWidget())
            return;
        // A window that a modal dialog blocks never gets the key anyway; the dialog keeps it.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window)
            return;
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

void installActivateOnKey()
{
    if (qApp->findChild<QObject*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new ActivateOnKey(qApp);
    filter->setObjectName(QLatin1String(kFilterName));
    qApp->installEventFilter(filter);
}

} // namespace orvanta
