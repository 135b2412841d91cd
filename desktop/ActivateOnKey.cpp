#include "desktop/ActivateOnKey.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace orvanta {
namespace {

constexpr char kFilterName[] = "orvanta-activate-on-key";

void catchUpWith(QWidget& window)
{
    if (QApplication::activeWindow() == &window || !window.isVisible() ||
        QApplication::activePopupWidget())
        return;
    // A window that a modal dialog blocks never gets the key anyway; the dialog keeps it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window)
        return;
    QApplication::setActiveWindow(&window);
}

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

void catchUpActiveWindow(QWidget& window)
{
    // Only where the keyboard is there already: making a window active that the user has left
    // would take the keyboard back from the program they went to.
    if (window.windowHandle() && QGuiApplication::focusWindow() == window.windowHandle())
        catchUpWith(window);
}

} // namespace orvanta
