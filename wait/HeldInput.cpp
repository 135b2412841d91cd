#include "wait/HeldInput.h"

#include <QCoreApplication>
#include <QEvent>

#include "wait/HandlerEdge.h"

namespace orvanta {

namespace {

// The user's input reaches a window first, which hands it to its widgets; shortcuts go
// straight to their QShortcut. Holding it there holds all of it, once. The pointer's moves,
// hovering, and the shortcut override (a question the shortcut map asks the focus widget) carry
// no action, and go on.
bool isHeldBack(const QObject& receiver, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Shortcut:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return receiver.isWindowType();
    default:
        return false;
    }
}

} // namespace

HeldInput::HeldInput()
{
    QCoreApplication::instance()->installEventFilter(this);
}

HeldInput::~HeldInput()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (HandlerEdge::stopRequested())
        return; // a click after the close would act on a program that is ending
    // Posted, not sent: they run once the handler that held them is done, as they would have
    // had it not waited in an event loop of its own.
    for (Held& held : held_) {
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
    }
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event)
{
    if (!isHeldBack(*receiver, *event))
        return false;
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

} // namespace orvanta
