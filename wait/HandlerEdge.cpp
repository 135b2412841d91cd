#include "wait/HandlerEdge.h"

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Failure.h"

namespace orvanta {
namespace {

int runningHandlers = 0;
bool stopPending = false;
bool promptStop = false;

void writeToStandardError(const std::exception& failure)
{
    std::fprintf(stderr, "%s\n", failure.what());
}

FailureReporter currentReporter = writeToStandardError;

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
        currentReporter(failure);
    } catch (...) {
        // The reporter is the last resort; a failure inside it has nowhere left to go.
    }
}

void HandlerEdge::setReporter(FailureReporter reporter)
{
    currentReporter = reporter ? reporter : writeToStandardError;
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

void HandlerEdge::requestPromptStop()
{
    promptStop = true;
    requestStop();
}

bool HandlerEdge::promptStopRequested()
{
    return promptStop;
}

void reportFailureLater(const std::string& message)
{
    // A modal box opened inside a paint event would paint recursively; show it once the paint
    // has finished, as a handler of its own so that a close meanwhile waits for it.
    QTimer::singleShot(0, qApp, [message] { runHandler([&] { throw Failure(message); }); });
}

} // namespace orvanta
