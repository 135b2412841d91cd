#include "wait/HandlerEdge.h"

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Failure.h"
#include "wait/ProgramEnd.h"

namespace orvanta {
namespace {

int runningHandlers = 0;

void writeToStandardError(const std::exception& failure)
{
    std::fprintf(stderr, "%s\n", failure.what());
}

FailureReporter currentReporter = writeToStandardError;

} // namespace

void HandlerEdge::enter()
{
    ++runningHandlers;
}

void HandlerEdge::leave()
{
    --runningHandlers;
    if (runningHandlers == 0)
        ProgramEnd::instance().carryOutWhenIdle();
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

void reportFailureLater(const std::string& message)
{
    // A modal box opened inside a paint event would paint recursively; show it once the paint
    // has finished, as a handler of its own so that a close meanwhile waits for it.
    QTimer::singleShot(0, qApp, [message] { runHandler([&] { throw Failure(message); }); });
}

} // namespace orvanta
