#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

class QEvent;

namespace orvanta {

/**
 * Holds the user's keys, clicks and shortcuts back while it lives, and lets them through in
 * the order they came once it goes: a handler that waits for storage runs its steps with
 * nothing of the user's in between. Everything else goes on meanwhile: painting, the pointer's
 * moves, drags, and the desktop asking a window to close, which an event loop run with
 * ExcludeUserInputEvents would hold back as well on X11 (Qt counts WM_DELETE_WINDOW as input).
 * What was held is dropped if the program is ending by then.
 */
class HeldInput : public QObject {
public:
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> held_;
};

} // namespace orvanta
