/*
 * Decides what size the picture window takes next, from the state so far, one input and the
 * window's present look. Nothing here touches the window: each call changes a copy of the state
 * and returns it with an action, so the caller has to carry out the action and pass the returned
 * state to the next call. Showing in front pins the size, activating or hiding frees it, and a
 * changed frame gets a new client area cut from the same wanted outer rectangle.
 */
#include "ui/PictureWindowSizing.h"

#include "desktop/PictureWindowBounds.h"

namespace orvanta {

namespace {

// Joins the lambdas into one callable, so that std::visit picks the handler by the input's type.
template <class... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Debian 12's clang deduces no aggregate's arguments by itself.
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

bool keepsGivenSize(const PictureWindowSizing& sizing, const WindowLook& look)
{
    // Position is left out, so a window that was only moved still keeps its given size.
    return look.client == sizing.givenClient.size();
}

// The size the desktop left the window with, read anew at every look: a window the user
// resized back to the given size follows the frame again.
SizingPhase shownPhase(const PictureWindowSizing& sizing, const WindowLook& look)
{
    return keepsGivenSize(sizing, look) ? SizingPhase::Following : SizingPhase::DesktopSized;
}

// The client area is cut from `wantedOuter` each time, not from the last client area, so changing
// frames never add up: 800 by 600 with a frame of 4, 30, 4, 4 gives 792 by 566.
SizingStep give(PictureWindowSizing next, const QMargins& frame)
{
    next.givenFrame = frame;
    next.givenClient = clientWithin(next.wantedOuter, frame);
    // Pinned and Hidden stay: a size asked for before showing must not count as shown.
    if (next.phase == SizingPhase::DesktopSized)
        next.phase = SizingPhase::Following;
    SizingAction action;
    action.kind = SizingAction::GiveClient;
    action.client = next.givenClient;
    action.fixed = next.phase == SizingPhase::Pinned;
    return {next, action};
}

SizingStep unchanged(const PictureWindowSizing& now)
{
    return {now, {}};
}

// Leaves Pinned; `shown` is the phase after it.
SizingStep unpin(PictureWindowSizing next, SizingPhase shown)
{
    SizingAction free;
    free.kind = SizingAction::FreeSize;
    free.minimum = next.freeMinimum;
    free.maximum = next.freeMaximum;
    next.phase = shown;
    next.freeMinimum = {};
    next.freeMaximum = {};
    return {next, free};
}

} // namespace

SizingStep nextSizing(const PictureWindowSizing& now, const SizingInput& input,
                      const WindowLook& look)
{
    PictureWindowSizing next = now;
    return std::visit(Overloaded{
                          [&](const sizing::ShowInFront& show) {
                              next.phase = SizingPhase::Pinned;
                              next.freeMinimum = show.minimum;
                              next.freeMaximum = show.maximum;
                              next.staleAnswer = {};
                              return give(next, look.frame);
                          },
                          [&](const sizing::AskOuter& ask) {
                              next.wantedOuter = ask.outer;
                              return give(next, look.frame);
                          },
                          [&](const sizing::FrameSeen&) {
                              if (!look.visible)
                                  return unchanged(now);
                              // While pinned, a size that differs does not yet count as the
                              // desktop's or the user's choice.
                              if (next.phase != SizingPhase::Pinned)
                                  next.phase = shownPhase(now, look);
                              if (next.wantedOuter.isValid() && look.frame != next.givenFrame &&
                                  keepsGivenSize(next, look))
                                  return give(next, look.frame);
                              return unchanged(next);
                          },
                          [&](const sizing::Resized&) {
                              // If 792 by 566 was given and the compositor took it for the whole
                              // window, the client comes back as 784 by 532 in that frame; grown
                              // by the frame it matches, and the size is given again.
                              if (next.staleAnswer.isEmpty() ||
                                  look.client.grownBy(look.frame) != next.staleAnswer)
                                  return unchanged(now);
                              next.staleAnswer = {};
                              return give(next, look.frame);
                          },
                          [&](const sizing::Activated&) {
                              // Only the first activation after showing frees the size; later ones
                              // change nothing.
                              if (next.phase != SizingPhase::Pinned)
                                  return unchanged(now);
                              // Qt 6.4 gives Wayland the client area's limits, which GNOME takes
                              // for the whole window's and answers with that size; Qt takes that
                              // answer in only once freed.
                              next.staleAnswer = next.givenClient.size();
                              return unpin(next, shownPhase(next, look));
                          },
                          [&](const sizing::Hidden&) {
                              next.staleAnswer = {};
                              // Hiding before any activation must still give the window's own
                              // limits back.
                              if (next.phase == SizingPhase::Pinned)
                                  return unpin(next, SizingPhase::Hidden);
                              next.phase = SizingPhase::Hidden;
                              return unchanged(next);
                          },
                      },
                      input);
}

} // namespace orvanta
