#include "wait/InputFilter.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>

#include "wait/ProgramEnd.h"

namespace orvanta {

namespace {

const QEvent::Type kInputAction = static_cast<QEvent::Type>(QEvent::registerEventType());

/** An action of the user's that came as something other than a key or a click. */
class InputAction : public QEvent {
public:
    InputAction(QObject& context, std::function<void()> action)
        : QEvent(kInputAction)
        , context_(&context)
        , action_(std::move(action))
    {
    }

    InputAction* clone() const override { return new InputAction(*this); }

    void run() const
    {
        if (context_)
            action_();
    }

private:
    QPointer<QObject> context_;
    std::function<void()> action_;
};

/** Where input actions are delivered when no filter holds them. */
class InputActionReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != kInputAction)
            return QObject::event(event);
        static_cast<InputAction*>(event)->run();
        return true;
    }
};

InputActionReceiver& actionReceiver()
{
    static InputActionReceiver receiver;
    return receiver;
}

/** The filters that hold or drop input, the innermost last. */
std::vector<InputFilter*>& activeFilters()
{
    static std::vector<InputFilter*> filters;
    return filters;
}

// The user's input reaches a window first, which hands it to its widgets; shortcuts go
// straight to their QShortcut. Holding it there holds all of it, once. The pointer's moves,
// hovering, and the shortcut override (a question the shortcut map asks the focus widget) carry
// no action, and go on.
bool isHeld(const QObject& receiver, const QEvent& event)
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
        return event.type() == kInputAction;
    }
}

bool isDropped(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return event.type() == kInputAction;
    }
}

} // namespace

InputFilter::InputFilter(InputRule rule)
    : rule_(rule)
{
    if (rule_ == InputRule::LetThrough)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    activeFilters().push_back(this);
}

InputFilter::~InputFilter()
{
    if (rule_ == InputRule::LetThrough)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    activeFilters().erase(std::find(activeFilters().begin(), activeFilters().end(), this));
    if (ProgramEnd::instance().asked())
        return; // a click after the close would act on a program that is ending
    // Posted, not sent: they run once the handler that held them is done, as they would have
    // had it not waited in an event loop of its own.
    for (Held& held : held_) {
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
    }
}

void InputFilter::postAsInput(QObject& context, std::function<void()> action)
{
    auto event = std::make_unique<InputAction>(context, std::move(action));
    // Taken at once where a wait holds or drops input, so that it keeps its place among the
    // keys and clicks that come after it.
    if (activeFilters().empty())
        QCoreApplication::postEvent(&actionReceiver(), event.release());
    else if (InputFilter* innermost = activeFilters().back(); innermost->rule_ == InputRule::Hold)
        innermost->hold(&actionReceiver(), std::move(event));
}

void InputFilter::hold(QObject* receiver, std::unique_ptr<QEvent> event)
{
    held_.push_back({receiver, std::move(event)});
}

bool InputFilter::eventFilter(QObject* receiver, QEvent* event)
{
    switch (rule_) {
    case InputRule::LetThrough:
        return false;
    case InputRule::Hold:
        if (!isHeld(*receiver, *event))
            return false;
        hold(receiver, std::unique_ptr<QEvent>(event->clone()));
        return true;
    case InputRule::Drop:
        if (!isDropped(*event))
            return false;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
            event->type() == QEvent::Drop)
            static_cast<QDropEvent*>(event)->ignore();
        return true;
    }
    return false;
}

} // namespace orvanta
