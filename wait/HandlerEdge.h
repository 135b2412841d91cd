#pragma once

#include <exception>
#include <string>
#include <utility>

namespace orvanta {

/** What the program does with a failure that escaped a handler; start-up installs it. */
using FailureReporter = void (*)(const std::exception& failure);

/**
 * The edge between the event loop and the program's handlers. Qt cannot carry exceptions
 * through its event dispatch, so every handler runs through runHandler(), which hands any
 * failure to the one reporter and lets the program go on.
 *
 * It also counts the handlers that are running: a handler may wait in a nested event loop, and
 * an end of the program asked meanwhile (ProgramEnd) is carried out when the last running
 * handler has returned.
 */
class HandlerEdge {
public:
    static void enter();
    static void leave();
    static void reportEscaped(const std::exception& failure);
    /** Replaces the reporter; without one, failures are written to standard error. */
    static void setReporter(FailureReporter reporter);
    static int running();
};

template <typename Handler> void runHandler(Handler&& handler) noexcept
{
    HandlerEdge::enter();
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& failure) {
        HandlerEdge::reportEscaped(failure);
    }
    HandlerEdge::leave();
}

/** Reports from the next pass of the event loop: for failures found while painting. */
void reportFailureLater(const std::string& message);

} // namespace orvanta
