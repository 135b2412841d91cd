/*
 * Exercises the busy pointer at three levels: the guard that puts it on a window, the choice of
 * cursor for a platform, and the main window while it waits for a report. A guard raises its
 * window's count while it lives, and the earlier cursors return once the count is back at zero.
 * The window tests rely on showFile running the event loop while it waits: a timer armed
 * beforehand fires inside that call and records the window's state, which is checked after the
 * call returns.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <string>

#include "support/WindowFixture.h"
#include "desktop/BusyCursor.h"
#include "ui/OneLineLabel.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

TEST(BusyCursorGuard, NestedGuardsRestoreOnlyWhenTheLastEnds)
{
    QWidget window;
    auto* text = new QPlainTextEdit(&window);
    // The viewport has an I-beam of its own, so a cursor set on the window alone would not show
    // over the text. This makes sure the later checks on the viewport mean something.
    ASSERT_EQ(text->viewport()->cursor().shape(), Qt::IBeamCursor);
    {
        const BusyCursor outer(window);
        EXPECT_EQ(BusyCursor::pending(window), 1);
        EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(text->viewport()->cursor().shape(), Qt::BusyCursor);
        {
            const BusyCursor inner(window);
            // The count goes 1, 2, 1, 0 over the test; the cursor may change back only on the step
            // from 1 to 0.
            EXPECT_EQ(BusyCursor::pending(window), 2);
        }
        EXPECT_EQ(BusyCursor::pending(window), 1);
        EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor) << "a call is still pending";
        EXPECT_EQ(text->viewport()->cursor().shape(), Qt::BusyCursor);
    }
    EXPECT_EQ(BusyCursor::pending(window), 0);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST(BusyCursorGuard, AWindowsOwnCursorComesBack)
{
    QWidget window;
    // A cursor other than the default arrow tells restoring the old one apart from merely
    // unsetting the busy one.
    window.setCursor(Qt::CrossCursor);
    QWidget other;
    {
        const BusyCursor busy(window);
        EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(BusyCursor::pending(other), 0) << "guards count per window";
        // Qt sets this attribute on a widget that was given a cursor, so false shows that the
        // other window was not touched.
        EXPECT_FALSE(other.testAttribute(Qt::WA_SetCursor));
    }
    EXPECT_EQ(window.cursor().shape(), Qt::CrossCursor);
}

TEST(BusyPointer, StillOnWaylandBeforeQt67AtTheWindowsScaleAndTheThemesSize)
{
    struct Case {
        const char* platform;
        const char* qt;
        qreal ratio;
        const char* themeSize; // XCURSOR_SIZE, or none
        int scale;             // of the still picture; 0: the desktop's own busy cursor
        int size;
    };
    // A still picture is expected for "wayland" and "wayland-egl" below Qt 6.7, and the plain busy
    // shape in the other rows. Ratio 1.5 gives scale 2, since the picture is drawn at a whole
    // scale. Size 24 is the fallback when XCURSOR_SIZE is unset or "0".
    const Case cases[] = {
        {"xcb", "6.4.2", 1, nullptr, 0, 0},       {"xcb", "6.4.2", 2, "48", 0, 0},
        {"offscreen", "6.4.2", 1, nullptr, 0, 0}, {"wayland", "6.4.2", 1, nullptr, 1, 24},
        {"wayland", "6.4.2", 1.5, nullptr, 2, 24}, {"wayland", "6.6.3", 2, nullptr, 2, 24},
        {"wayland", "6.4.2", 1, "48", 1, 48},     {"wayland", "6.4.2", 2, "0", 2, 24},
        {"wayland-egl", "6.4.2", 1, nullptr, 1, 24},
        {"wayland", "6.7.0", 1, nullptr, 0, 0},   {"wayland", "6.8.2", 2, "48", 0, 0},
        {"wayland-egl", "6.8.2", 1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " with Qt " + c.qt + " at " +
                     std::to_string(c.ratio) + ", size " + (c.themeSize ? c.themeSize : "unset"));
        // The variable belongs to the whole process, so it is set or cleared before each row and
        // cleared again right after the cursor is made; otherwise one row's size would leak into
        // the next.
        if (c.themeSize)
            qputenv("XCURSOR_SIZE", c.themeSize);
        else
            qunsetenv("XCURSOR_SIZE");
        const QCursor cursor = busyCursor(QString::fromLatin1(c.platform),
                                          QVersionNumber::fromString(QLatin1String(c.qt)), c.ratio);
        qunsetenv("XCURSOR_SIZE");
        if (c.scale == 0) {
            EXPECT_EQ(cursor.shape(), Qt::BusyCursor);
            continue;
        }
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QPixmap pixmap = cursor.pixmap();
        EXPECT_EQ(pixmap.devicePixelRatio(), c.scale);
        // Size is in logical pixels: 24 at scale 2 means a pixmap of 48 by 48. The hot spot is
        // logical too, 24 / 12 = 2, so the pixel looked up below is (4, 4).
        EXPECT_EQ(pixmap.size(), QSize(c.size, c.size) * c.scale);
        EXPECT_EQ(cursor.hotSpot(), QPoint(c.size / 12, c.size / 12)) << "the arrow's tip";
        const QImage image = pixmap.toImage();
        EXPECT_GT(qAlpha(image.pixel(cursor.hotSpot() * c.scale)), 0) << "drawn at the hot spot";
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0) << "clear beside the arrow";
        EXPECT_GT(qAlpha(image.pixel(image.width() * 3 / 4, image.height() * 3 / 4)), 0)
            << "the ring drawn below the arrow's right";
    }
}

TEST(BusyCursorGuard, AWindowGoneWhileWaitingIsForgotten)
{
    auto window = std::make_unique<QWidget>();
    auto busy = std::make_unique<BusyCursor>(*window);
    window.reset();
    // The guard held a reference to a window that no longer exists, so its end must notice that
    // and leave the cursor alone.
    busy.reset(); // must not touch the destroyed window

    QWidget next;
    EXPECT_EQ(BusyCursor::pending(next), 0);
}

/** A jhead that takes a while, so that reports are pending for a moment. */
class PendingReport : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useFakeJhead("sleep 500\nprint report for $1\\n");
        // Replaced by a much shorter wait in the test whose report never comes.
        form1.setReportWait({20ms, 200});
        for (const char* name : {"a.jpg", "b.jpg"})
            test::writeJpeg(photos.file(name));
    }

    struct Seen {
        bool checked = false;
        Qt::CursorShape shape = Qt::ArrowCursor;
        int pending = 0;
        bool enabled = false;
    };

    /** What the window looks like from an event handled while a report is awaited. */
    void lookWhilePending(Seen& seen, std::chrono::milliseconds after)
    {
        // Fires only once an event loop runs, so it must be armed before the blocking showFile.
        // The caller's Seen is captured by reference and has to outlive that call.
        QTimer::singleShot(after, &form1, [this, &seen] {
            seen = {true, form1.cursor().shape(), BusyCursor::pending(form1), form1.isEnabled()};
        });
    }
};

TEST_F(PendingReport, BusyCursorShowsWhileWaitingAndGoesAfter)
{
    Seen seen;
    lookWhilePending(seen, 100ms);
    showFile(photos.file("a.jpg"));

    // If showFile blocked without handling events, the timer would not have fired yet and the
    // other fields would still hold their defaults.
    ASSERT_TRUE(seen.checked) << "the wait let the event loop run";
    EXPECT_EQ(seen.shape, Qt::BusyCursor);
    EXPECT_EQ(seen.pending, 1);
    EXPECT_TRUE(seen.enabled) << "the window stays usable";
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("a.jpg"));
    EXPECT_EQ(BusyCursor::pending(form1), 0);
    EXPECT_EQ(form1.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form1.MImageInfo->viewport()->cursor().shape(), Qt::IBeamCursor);
}

// The second showFile runs inside the first one's wait, from a timer. It has to return at once and
// leave the running wait to fetch b.jpg, so the count stays 1; a wait of its own would have made
// it 2. The look armed just before it then falls into the remaining wait, and when the outer
// showFile returns, b.jpg is on screen.
TEST_F(PendingReport, CursorStaysBusyWhileTheWaitGoesOnForTheNewerCall)
{
    Seen afterNewerCall;
    Seen whileWaitingForIt;
    QTimer::singleShot(100ms, &form1, [&] {
        lookWhilePending(whileWaitingForIt, 100ms);
        showFile(photos.file("b.jpg")); // taken over by the wait already running
        afterNewerCall = {true, form1.cursor().shape(), BusyCursor::pending(form1), true};
    });
    showFile(photos.file("a.jpg"));

    ASSERT_TRUE(afterNewerCall.checked && whileWaitingForIt.checked);
    EXPECT_EQ(afterNewerCall.pending, 1) << "the newer call waited on its own";
    EXPECT_EQ(afterNewerCall.shape, Qt::BusyCursor);
    EXPECT_EQ(whileWaitingForIt.pending, 1);
    EXPECT_EQ(whileWaitingForIt.shape, Qt::BusyCursor) << "its report is still awaited";
    EXPECT_EQ(BusyCursor::pending(form1), 0);
    EXPECT_EQ(form1.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("b.jpg")) << "newest call wins";
}

TEST_F(PendingReport, ReportThatNeverComesStillRestoresTheCursor)
{
    useFakeJhead("hang");
    // The report never arrives, so showFile can return only by giving up.
    form1.setReportWait({20ms, 5});
    showFile(photos.file("a.jpg"));
    EXPECT_EQ(BusyCursor::pending(form1), 0);
    EXPECT_EQ(form1.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace orvanta
