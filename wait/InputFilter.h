#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

class QEvent;

namespace orvanta {

/** What a wait does with the user's input meanwhile. */
enum class InputRule {
    /** It reaches its widgets: handlers run inside the wait. */
    LetThrough,
    /** Keys, clicks, shortcuts and dropped files wait, and run in the order they came after. */
    Hold,
    /** All of it goes, drags refused, as under a modal dialog of another program. */
    Drop,
};

/**
 * Applies an input rule to the whole application while it lives. Painting, timers and the
 * desktop asking a window to close go on under every rule (an event loop run with
 * ExcludeUserInputEvents would hold the close back as well on X11, where Qt counts
 * WM_DELETE_WINDOW as input). What was held is dropped if the program is ending by then.
 */
class InputFilter : public QObject {
public:
    explicit InputFilter(InputRule rule);
    ~InputFilter() override;
    InputFilter(const InputFilter&) = delete;
    InputFilter& operator=(const InputFilter&) = delete;

    /**
     * Runs `action` from the event loop as the user's input: a file dropped on a window is
     * opened once the drop is over, and held or dropped with the keys and clicks while a wait
     * says so. Nothing runs if `context` has gone by then.
     */
    static void postAsInput(QObject& context, std::function<void()> action);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    void hold(QObject* receiver, std::unique_ptr<QEvent> event);

    InputRule rule_;
    std::vector<Held> held_;
};

} // namespace orvanta
