#include "app/HandlerEdge.h"

#include <QCoreApplication>

#include "app/ErrorReporting.h"

namespace orvanta {
namespace {

int runningHandlers = 0;
bool stopPending = false;

// exit() rather than quit(): quit() goes through QApplication's close-all-windows round, which
// would ask the main window again, and both end every running loop, which is why a stop is held
// back while a handler runs.
void endEventLoop()
{
    stopPending = false;
    QCoreApplication::exit(0);
}

} // namespace

void HandlerEdge::enter()
{
    ++runningHandlers;
}

void HandlerEdge::leave()
{
    --runningHandlers;
    if (runningHandlers == 0 && stopPending)
        endEventLoop();
}

void HandlerEdge::reportEscaped(const std::exception& failure)
{
    try {
        reportFailure(failure);
    } catch (...) {
        // The reporter is the last resort; a failure inside it has nowhere left to go.
    }
}

int HandlerEdge::running()
{
    return runningHandlers;
}

void HandlerEdge::requestStop()
{
    stopPending = true;
    if (runningHandlers == 0)
        endEventLoop();
}

bool HandlerEdge::stopRequested()
{
    return stopPending;
}

} // namespace orvanta
