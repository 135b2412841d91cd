#pragma once

#include <variant>

#include <QMargins>
#include <QRect>
#include <QSize>

namespace orvanta {

/** Where the picture window's size comes from; moved only by `nextSizing`. */
enum class SizingPhase {
    Hidden,       ///< not shown
    Pinned,       ///< shown in front, its size fixed until the desktop has placed and activated it
    Following,    ///< it keeps the size the program gave it: a frame that comes is made room for
    DesktopSized, ///< the desktop or the user sized it otherwise: its frame and size are theirs
};

/** The picture window's sizing: its phase and what the phases need. */
struct PictureWindowSizing {
    SizingPhase phase = SizingPhase::Hidden;
    QRect wantedOuter;   ///< the outer rectangle the program asks for; invalid before any
    QMargins givenFrame; ///< the frame counted when the client area was given last
    QRect givenClient;   ///< the client area given last
    QSize freeMinimum;   ///< while Pinned: the size limits to give back
    QSize freeMaximum;
    /** Once freed: the size the compositor may still answer the fixed size with (Qt 6.4). */
    QSize staleAnswer;
};

/** What the window shows as an input comes. */
struct WindowLook {
    bool visible = false;
    QSize client;
    QMargins frame; ///< as far as the program knows it, the decoration's shadow not counted
};

namespace sizing {
/** The program shows the hidden window in front; its own size limits are given back after. */
struct ShowInFront {
    QSize minimum, maximum;
};
/** The program asks for this outer rectangle. */
struct AskOuter {
    QRect outer;
};
/** Shown, moved, resized, painted, activated, or the window manager changed its frame. */
struct FrameSeen {};
/** After a resize's FrameSeen: the size the window was given. */
struct Resized {};
/** After an activation's FrameSeen: the desktop has placed the window and made it active. */
struct Activated {};
struct Hidden {};
} // namespace sizing

using SizingInput = std::variant<sizing::ShowInFront, sizing::AskOuter, sizing::FrameSeen,
                                 sizing::Resized, sizing::Activated, sizing::Hidden>;

/** What the window does after a step. */
struct SizingAction {
    enum Kind {
        None,
        GiveClient, ///< give it `client`, fixed to that size while pinned
        FreeSize,   ///< give back the limits `minimum` and `maximum`
    } kind = None;
    QRect client;
    bool fixed = false;
    QSize minimum, maximum;

    friend bool operator==(const SizingAction&, const SizingAction&) = default;
};

struct SizingStep {
    PictureWindowSizing next;
    SizingAction action;
};

/** The one place the picture window's sizing moves. */
SizingStep nextSizing(const PictureWindowSizing& now, const SizingInput& input,
                      const WindowLook& look);

} // namespace orvanta
