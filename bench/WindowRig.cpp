/*
 * Drives the program's two windows as a user would, holding each action until its picture is
 * painted, so that a stopwatch around a call covers the whole wait. An action runs its handler,
 * turns the event loop until the box reports its decode done, then repaints. Handlers find the
 * windows through Form1 and Form2, set while a rig lives. A separate watch times the gaps between
 * timer ticks.
 */
#include "bench/WindowRig.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "browse/FileList.h"
#include "wait/HandlerEdge.h"
#include "ui/TImage.h"

namespace orvanta::bench {

namespace {

// The box asks for a painting of its own once the decode is done; this waits for that moment
// without sleeping past it by more than a millisecond, then paints at once.
void paintOnceDecoded(TImage& box)
{
    while (!box.isPictureDecoded()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
    box.repaint();
}

} // namespace

WindowRig::WindowRig()
    : previousDisplay(setErrorDisplay(
          [this](const QString&, const QString& text) { errors += text.toStdString() + " "; }))
{
    installErrorReporting();
    Form1 = &form1;
    Form2 = &form2;
    form1.setReportFolder(reports.path());
    form1.show();
    if (!QTest::qWaitForWindowExposed(&form1))
        errors += "the main window was never shown ";
}

WindowRig::~WindowRig()
{
    // Runs before the forms are destroyed. An old rig must be gone before the next is built, as
    // rigFor() sees to, or this would clear the new rig's pointers.
    Form1 = nullptr;
    Form2 = nullptr;
    setErrorDisplay(previousDisplay);
}

void WindowRig::open(const Path& file)
{
    runHandler([&] { form1.openChosen(file); });
    paintOnceDecoded(*form1.Image1);
}

void WindowRig::click(QPushButton& button)
{
    button.click();
    paintOnceDecoded(*form1.Image1);
}

void WindowRig::showPictureWindow()
{
    runHandler([&] { form1.Image1Click(form1.Image1); });
    paintOnceDecoded(*form2.Image1);
}

void WindowRig::idle(int ms)
{
    QTest::qWait(ms);
}

bool WindowRig::atEnd() const
{
    // With 16 files, index 15 is the end (16 >= 16). Index -1 is not while the list has files, as
    // a step forward then goes to the first.
    return !FileList || FileIndex + 1 >= std::int32_t(FileList->size());
}

bool WindowRig::atStart() const
{
    return FileIndex <= 0;
}

struct LoopStallWatch::Ticks {
    using Clock = std::chrono::steady_clock;
    QTimer timer;
    Clock::time_point last = Clock::now();
    double longestMs = 0;
};

LoopStallWatch::LoopStallWatch()
    : ticks_(std::make_unique<Ticks>())
{
    QObject::connect(&ticks_->timer, &QTimer::timeout, [ticks = ticks_.get()] {
        const auto now = Ticks::Clock::now();
        ticks->longestMs = std::max(
            ticks->longestMs, std::chrono::duration<double, std::milli>(now - ticks->last).count());
        ticks->last = now;
    });
    ticks_->timer.setTimerType(Qt::PreciseTimer);
    ticks_->timer.start(1);
}

LoopStallWatch::~LoopStallWatch() = default;

double LoopStallWatch::longestMs() const
{
    // The gap still open counts too: a last tick 60 ms ago and a longest of 5 give 60, which a
    // loop blocked until now would otherwise hide.
    return std::max(
        ticks_->longestMs,
        std::chrono::duration<double, std::milli>(Ticks::Clock::now() - ticks_->last).count());
}

} // namespace orvanta::bench
