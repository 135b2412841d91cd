// The error box itself, as the user sees it: a file name in a message is data, never markup.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/ErrorReporting.h"
#include "platform/Failure.h"
#include "wait/HandlerEdge.h"

namespace orvanta {
namespace {

/** What the box showed, taken while it was up. */
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString spoken; // what the accessibility bus carries for the message
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

/**
 * Reports `message` through the real error box, as a failure escaping a handler does, and
 * closes the box with its OK button once it is up; a box that never comes fails the test.
 */
SeenBox reportThroughTheBox(const std::string& message)
{
    SeenBox seen;
    // Polling is needed because the box blocks the code that opens it; ticks reach this timer
    // through the box's own event loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopped first, so that no further tick reads or clicks the box again.
        look.stop();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.owner = box->parentWidget();
        seen.modality = box->windowModality();
        // This is the object name Qt gives the message label inside a QMessageBox. If the label is
        // not found, labelFormat stays AutoText and spoken stays empty, and the test's checks on
        // them fail.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.labelFormat = label->textFormat();
            if (QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label))
                seen.spoken = spoken->text(QAccessible::Name);
        }
        // The click ends the box's loop and lets runHandler return, so it comes after all the
        // readings.
        box->button(QMessageBox::Ok)->click();
    });
    look.start(10);
    // A way out for a modal widget that the poll did not take for a message box: closing it
    // unblocks the call, and `shown` stays false.
    QTimer::singleShot(10000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Returns only when the box has closed, hence both timers are set up before it.
    runHandler([&] { throw Failure(message); });
    return seen;
}

struct MessageCase {
    const char* name;
    std::string message;
    // The text expected in the box, as UTF-8, with marks in place of control characters.
    const char* shown;
};

// Makes GoogleTest print the case's name instead of the struct's raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.name;
}

class ErrorBox : public ::testing::TestWithParam<MessageCase> {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
        installErrorReporting();
        window.setWindowTitle(QStringLiteral("main"));
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // Activation comes asynchronously from the window system. Without this wait the box could
        // open with no active window to own it, and the check of the owner would fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
};

TEST_P(ErrorBox, ShowsTheMessageLiterallyOwnedByTheActiveWindow)
{
    const SeenBox seen = reportThroughTheBox(GetParam().message);

    ASSERT_TRUE(seen.shown) << "no box came up";
    const QString shown = QString::fromUtf8(GetParam().shown);
    EXPECT_EQ(seen.text.toStdString(), shown.toStdString());
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    // Read as markup, "&lt;x&gt;" would be spoken as "<x>" and "<b>" would vanish, so equality
    // with the literal text proves that neither happened.
    EXPECT_EQ(seen.spoken.toStdString(), shown.toStdString()) << "taken as markup";
    EXPECT_EQ(seen.owner, &window);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.title.toStdString(), "Orvanta");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
}

// "EndsInLineFeed" fixes the order of two steps: the period rule looks at the message's own last
// byte, LF (0x0A), which lies below '.' and gets no period. Were the mark put in first, the text
// would end in byte 0x8A of "␊" and gain one. In "RightToLeftOverride" the literal is split
// because 'f' and 'd' are hex digits and would otherwise be taken into the escape \xae.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBox,
    ::testing::Values(
        MessageCase{"Plain", "Cannot open file /p/plain.jpg", "Cannot open file /p/plain.jpg."},
        MessageCase{"Bold", "Cannot open file /p/<b>bold.jpg", "Cannot open file /p/<b>bold.jpg."},
        MessageCase{"Link", "Cannot open file /p/<a href=mailto:x>mail.jpg",
                    "Cannot open file /p/<a href=mailto:x>mail.jpg."},
        MessageCase{"Entity", "Cannot open file /p/&lt;x&gt; &amp; <br>y.jpg",
                    "Cannot open file /p/&lt;x&gt; &amp; <br>y.jpg."},
        // A name's line breaks and bidi controls show as the label shows them.
        MessageCase{"LineFeed", "Cannot open file /p/nl\nFile name    : fake.jpg",
                    "Cannot open file /p/nl\u240AFile name    : fake.jpg."},
        MessageCase{"CarriageReturn", "Cannot open file /p/cr\rname.jpg",
                    "Cannot open file /p/cr\u240Dname.jpg."},
        MessageCase{"RightToLeftOverride", "Cannot open file /p/report\xe2\x80\xae" "fdp.jpg",
                    "Cannot open file /p/report<U+202E>fdp.jpg."},
        MessageCase{"EndsInLineFeed", "Cannot open file /p/a\n", "Cannot open file /p/a\u240A"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
