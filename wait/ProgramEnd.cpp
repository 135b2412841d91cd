#include "wait/ProgramEnd.h"

#include <QCoreApplication>

#include "wait/HandlerEdge.h"

namespace orvanta {

ProgramEnd& ProgramEnd::instance()
{
    static ProgramEnd end;
    return end;
}

void ProgramEnd::askByClose()
{
    moveTo(state_ == State::AskedBySignal ? State::AskedBySignal : State::AskedByClose);
}

void ProgramEnd::askBySignal()
{
    moveTo(State::AskedBySignal);
}

void ProgramEnd::moveTo(State state)
{
    state_ = state;
    emit askedToEnd(state_);
    carryOutWhenIdle();
}

void ProgramEnd::carryOutWhenIdle()
{
    // exit() rather than quit(): quit() goes through QApplication's close-all-windows round,
    // which would ask the main window again; both end every running loop, which is why the end
    // waits for the running handlers.
    if (asked() && HandlerEdge::running() == 0)
        QCoreApplication::exit(0);
}

} // namespace orvanta
