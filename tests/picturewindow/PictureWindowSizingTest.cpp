/*
 * Checks nextSizing, the step function that decides the picture window's size, without opening a
 * window. Each row hands it a state, an input and the window's look at that moment, and compares
 * the phase, the action and the awaited answer that come out. The window goes from Hidden to
 * Pinned when shown in front, on to Following or DesktopSized once activated, and back to Hidden.
 * Pinned fixes the size, Following keeps the program's size inside whatever frame appears, and
 * DesktopSized leaves the size to the desktop.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "ui/PictureWindowSizing.h"

namespace orvanta {
namespace {

using Phase = SizingPhase;

const QRect outer(1, 1, 640, 480);
const QRect bare(1, 1, 640, 480);        // the client area without a frame
const QMargins titleBar(0, 37, 0, 0);    // the program's own decoration
// The title bar's 37 moves y from 1 to 38 and cuts the height from 480 to 443, so the outer
// rectangle stays as asked.
const QRect underTitle(1, 38, 640, 443); // the client area below it
const QSize freeMinimum(0, 0);
const QSize freeMaximum(16777215, 16777215);

// Builds a state in which `outer` was asked for and the frame and client area are the ones last
// given. The default staleAnswer is an invalid QSize, which means that no answer is awaited.
PictureWindowSizing state(Phase phase, const QMargins& frame, const QRect& client,
                          const QSize& staleAnswer = {})
{
    PictureWindowSizing sizing{.phase = phase,
                               .wantedOuter = outer,
                               .givenFrame = frame,
                               .givenClient = client,
                               .staleAnswer = staleAnswer};
    // Only a pinned state carries the free limits: they are put aside when the size is fixed, and
    // FreeSize has to hand them back when the pin ends.
    if (phase == Phase::Pinned) {
        sizing.freeMinimum = freeMinimum;
        sizing.freeMaximum = freeMaximum;
    }
    return sizing;
}

// In the rows below, fixed is true for a window that is pinned and false for one that is hidden or
// following.
SizingAction give(const QRect& client, bool fixed)
{
    return {.kind = SizingAction::GiveClient, .client = client, .fixed = fixed};
}

// The limits must come out exactly as ShowInFront brought them in; otherwise the window would stay
// fixed, or limited in a new way, after the pin ends.
const SizingAction freeSize{
    .kind = SizingAction::FreeSize, .minimum = freeMinimum, .maximum = freeMaximum};
const SizingAction nothing{};

// Sets visible, because the look of an invisible window is ignored. The row for that case builds
// its WindowLook by hand and leaves visible out.
WindowLook shown(const QSize& client, const QMargins& frame = {})
{
    return {.visible = true, .client = client, .frame = frame};
}

// The fields now, input and look go into nextSizing; phase, action and staleAnswer are what must
// come out.
struct SizingRow {
    const char* what;
    PictureWindowSizing now;
    SizingInput input;
    WindowLook look;
    Phase phase;
    SizingAction action;
    // The client size whose late answer from the compositor may still arrive. A fixed 640 x 443
    // can be answered as if it were the whole window's, which comes back as 640 x 406 with the
    // title bar's 37 taken off again. Resized then gives the client area once more and clears this
    // field; another size leaves it waiting.
    QSize staleAnswer;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizingRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const SizingRow& row, std::ostream* out)
{
    *out << row.what;
}

class PictureWindowSizingStep : public ::testing::TestWithParam<SizingRow> {};

TEST_P(PictureWindowSizingStep, MovesToThePhaseAndActs)
{
    const SizingRow& row = GetParam();
    const SizingStep step = nextSizing(row.now, row.input, row.look);
    EXPECT_EQ(step.next.phase, row.phase);
    EXPECT_EQ(step.action, row.action);
    EXPECT_EQ(step.next.staleAnswer, row.staleAnswer);
    // Later steps compare the window with these remembered values. A step that gave a client area
    // without recording it would make the window's own size look like one chosen by the desktop.
    if (step.action.kind == SizingAction::GiveClient) {
        EXPECT_EQ(step.next.givenClient, step.action.client) << "what was given is remembered";
        EXPECT_EQ(step.next.givenFrame, row.look.frame);
    }
}

// A screen height of 1080 less the title bar's 37; it differs from the sizes given by the program,
// which is what marks it as the desktop's.
const QSize maximized(1920, 1043);
const QRect unset;

// On FrameSeen a visible window whose client size equals the given one is still the program's: 640
// x 480 under a new title bar is given 640 x 443. Another size, such as 1920 x 1043, is the
// desktop's, and its frame is left alone. AskOuter takes the size back: 300 x 200 gives 300 x 163.
// Activated frees the limits only out of Pinned, and Hidden also drops the awaited answer. In the
// row where nothing was asked, the 0 x 0 look matches the empty client area, so only the missing
// request stops a new size.
INSTANTIATE_TEST_SUITE_P(
    Steps, PictureWindowSizingStep,
    ::testing::Values(
        SizingRow{"shown in front: pinned at the asked size",
                  state(Phase::Hidden, {}, bare, QSize(640, 480)),
                  sizing::ShowInFront{freeMinimum, freeMaximum},
                  {},
                  Phase::Pinned,
                  give(bare, true),
                  {}},
        SizingRow{"shown in front with a frame known: the client area inside it",
                  state(Phase::Hidden, {}, bare),
                  sizing::ShowInFront{freeMinimum, freeMaximum},
                  {.frame = titleBar},
                  Phase::Pinned,
                  give(underTitle, true),
                  {}},
        SizingRow{"asked while hidden: given, not fixed",
                  state(Phase::Hidden, {}, bare),
                  sizing::AskOuter{QRect(1, 1, 300, 200)},
                  {},
                  Phase::Hidden,
                  give(QRect(1, 1, 300, 200), false),
                  {}},
        SizingRow{"asked while pinned: fixed at the new size",
                  state(Phase::Pinned, {}, bare),
                  sizing::AskOuter{QRect(1, 1, 300, 200)},
                  shown(bare.size()),
                  Phase::Pinned,
                  give(QRect(1, 1, 300, 200), true),
                  {}},
        SizingRow{"asked once the desktop sized it: the program's size again",
                  state(Phase::DesktopSized, titleBar, underTitle),
                  sizing::AskOuter{QRect(1, 1, 300, 200)},
                  shown(maximized, titleBar),
                  Phase::Following,
                  give(QRect(1, 38, 300, 163), false),
                  {}},
        SizingRow{"a frame comes while pinned: room made inside the size",
                  state(Phase::Pinned, {}, bare),
                  sizing::FrameSeen{},
                  shown(bare.size(), titleBar),
                  Phase::Pinned,
                  give(underTitle, true),
                  {}},
        SizingRow{"a frame comes while following: room made inside the size",
                  state(Phase::Following, {}, bare),
                  sizing::FrameSeen{},
                  shown(bare.size(), titleBar),
                  Phase::Following,
                  give(underTitle, false),
                  {}},
        SizingRow{"the same frame: nothing to do",
                  state(Phase::Following, titleBar, underTitle),
                  sizing::FrameSeen{},
                  shown(underTitle.size(), titleBar),
                  Phase::Following,
                  nothing,
                  {}},
        SizingRow{"maximized: the frame that changes is the desktop's",
                  state(Phase::Following, titleBar, underTitle),
                  sizing::FrameSeen{},
                  shown(maximized, QMargins(0, 30, 0, 0)),
                  Phase::DesktopSized,
                  nothing,
                  {}},
        SizingRow{"resized back to the given size: follows the frame again",
                  state(Phase::DesktopSized, {}, bare),
                  sizing::FrameSeen{},
                  shown(bare.size(), titleBar),
                  Phase::Following,
                  give(underTitle, false),
                  {}},
        SizingRow{"not visible: no look counts",
                  state(Phase::Following, {}, bare),
                  sizing::FrameSeen{},
                  {.client = bare.size(), .frame = titleBar},
                  Phase::Following,
                  nothing,
                  {}},
        SizingRow{"shown by other means: the first look says whose size it has",
                  state(Phase::Hidden, {}, bare),
                  sizing::FrameSeen{},
                  shown(maximized),
                  Phase::DesktopSized,
                  nothing,
                  {}},
        SizingRow{"nothing asked yet: nothing to follow",
                  PictureWindowSizing{.phase = Phase::Following},
                  sizing::FrameSeen{},
                  shown(QSize(0, 0), titleBar),
                  Phase::Following,
                  nothing,
                  {}},
        SizingRow{"the compositor answers the fixed size as the whole window's: given again",
                  state(Phase::Following, titleBar, underTitle, underTitle.size()),
                  sizing::Resized{},
                  shown(QSize(640, 406), titleBar),
                  Phase::Following,
                  give(underTitle, false),
                  {}},
        SizingRow{"another size: the answer may still come",
                  state(Phase::Following, titleBar, underTitle, underTitle.size()),
                  sizing::Resized{}, shown(maximized, titleBar), Phase::Following, nothing,
                  underTitle.size()},
        SizingRow{"no answer awaited: a resize changes nothing",
                  state(Phase::DesktopSized, titleBar, underTitle),
                  sizing::Resized{},
                  shown(QSize(640, 406), titleBar),
                  Phase::DesktopSized,
                  nothing,
                  {}},
        SizingRow{"activated: freed, the fixed size's answer awaited",
                  state(Phase::Pinned, titleBar, underTitle), sizing::Activated{},
                  shown(underTitle.size(), titleBar), Phase::Following, freeSize,
                  underTitle.size()},
        SizingRow{"activated at another size: freed at the desktop's",
                  state(Phase::Pinned, titleBar, underTitle), sizing::Activated{},
                  shown(maximized, titleBar), Phase::DesktopSized, freeSize, underTitle.size()},
        SizingRow{"activated again: nothing to free",
                  state(Phase::Following, titleBar, underTitle, underTitle.size()),
                  sizing::Activated{}, shown(underTitle.size(), titleBar), Phase::Following,
                  nothing, underTitle.size()},
        SizingRow{"hidden while pinned: freed",
                  state(Phase::Pinned, {}, bare),
                  sizing::Hidden{},
                  {},
                  Phase::Hidden,
                  freeSize,
                  {}},
        SizingRow{"hidden: no answer awaited any more",
                  state(Phase::Following, {}, bare, bare.size()),
                  sizing::Hidden{},
                  {},
                  Phase::Hidden,
                  nothing,
                  {}}));

} // namespace
} // namespace orvanta
