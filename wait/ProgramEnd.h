#pragma once

#include <QObject>

namespace orvanta {

/**
 * Whether the program is to end, and how it was asked: the one place that closing the main
 * window and a stop signal tell, and that every wait listens to. The end itself is carried out
 * once no handler runs any more (HandlerEdge), so that a waiting handler can finish first.
 */
class ProgramEnd : public QObject {
    Q_OBJECT
public:
    enum class State {
        Running,
        /** The main window was closed: a wait may go on while what it waits for still answers. */
        AskedByClose,
        /** A signal (as at log-out): every wait gives up at once, no box is shown. */
        AskedBySignal,
    };

    static ProgramEnd& instance();

    State state() const { return state_; }
    bool asked() const { return state_ != State::Running; }
    bool askedBySignal() const { return state_ == State::AskedBySignal; }

    /** Ends the program now when no handler runs, else once the last one has returned. */
    void askByClose();
    /** As askByClose(); running waits give up at once. A close after it changes nothing. */
    void askBySignal();
    /** Ends the event loop if the program was asked to end and no handler runs. */
    void carryOutWhenIdle();

signals:
    /** Emitted on each ask, with the state it left. */
    void askedToEnd(State state);

private:
    void moveTo(State state);

    State state_ = State::Running;
};

} // namespace orvanta
