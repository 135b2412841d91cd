#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "wait/InputFilter.h"

class QObject;

namespace orvanta {

/** How a wait ended. */
enum class WaitEnd {
    /** What it waited for came: its notice, or its condition held at a test. */
    Done,
    /** Its limit passed first. */
    TimedOut,
    /** A newer call of its line took it over. */
    TakenOver,
    /** The program is to end (or the application quit), and the wait's rules give it up. */
    Ending,
};

/** What a wait does once the program is asked to end (ProgramEnd). */
enum class AtEnd {
    /** Goes on as if nothing was asked (a last word with another program). */
    GoOn,
    /** Gives up at once. */
    GiveUp,
    /**
     * After a close, goes on while the storage still answers: a moment (~300 ms), or longer
     * while WaitRules::storageAnswers says so; after a signal, gives up at once.
     */
    Patience,
};

/** Calls whose waits take each other over: a newer call ends the running wait of its line. */
struct WaitLine {};

/** What a wait is for. */
struct Until {
    /** True once what is waited for has come; asked at each notice and each test. */
    std::function<bool()> done = {};
    /** Connects the notice that what is waited for may have come to `wake`, kept by `context`. */
    std::function<void(QObject& context, std::function<void()> wake)> notice = {};
    /** Tests done() this often instead of first at once, as the report is waited for. */
    std::optional<std::chrono::milliseconds> period = {};
};

/** How a wait goes on while it waits. */
struct WaitRules {
    InputRule input = InputRule::LetThrough;
    /** Ends it as TimedOut; with a period, after limit / period tests. */
    std::optional<std::chrono::milliseconds> limit = {};
    AtEnd atEnd = AtEnd::GiveUp;
    /**
     * With Patience: asked when the close comes and when the moment has passed; true lets the
     * wait go on. Without it the storage counts as not answering.
     */
    std::function<bool()> storageAnswers = {};
    /** The line whose newer calls take this wait over (takeOver). */
    const WaitLine* line = nullptr;
};

/**
 * The one way a handler waits: in a nested event loop, which keeps painting and answering the
 * desktop, ended by what it waits for, its limit, a newer call of its line, or the program's
 * end as its rules say. Handlers can run inside it (as the input rule lets them): copy what you
 * need before, and look at the state again after.
 */
WaitEnd waitFor(const Until& until, const WaitRules& rules);

/** Ends the running wait of `line` as TakenOver; false when none runs. */
bool takeOver(const WaitLine& line);

/** How many waits run now, nested in each other. */
int runningWaits();

} // namespace orvanta
