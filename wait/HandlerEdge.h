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
 * a request to end the program that arrives meanwhile must not cut that wait short. Such a
 * request is noted and carried out when the last running handler has returned.
 */
class HandlerEdge {
public:
    static void enter();
    static void leave();
    static void reportEscaped(const std::exception& failure);
    /** Replaces the reporter; without one, failures are written to standard error. */
    static void setReporter(FailureReporter reporter);
    static int running();
    /** Ends the program now when no handler runs, else once the last one has returned. */
    static void requestStop();
    /** True while a request to end waits for a running handler. */
    static bool stopRequested();
    /**
     * As requestStop(), for an end asked from outside the windows (a signal, as at log-out): a
     * waiting handler gives its wait up at its next test instead of running to its end, so the
     * program ends within a second. It stays noted until the program has ended.
     */
    static void requestPromptStop();
    /** True once requestPromptStop() was called: a wait gives up, no new box is shown. */
    static bool promptStopRequested();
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
