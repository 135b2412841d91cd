/*
 * Shows what HeldInput does to clicks, shortcuts and keys that arrive while it lives: they are
 * kept back, then delivered in order after it ends, or dropped if the program is stopping. The
 * window under test logs what reaches its widgets, so the log's content and order are the
 * evidence. Pointer moves are not held.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "wait/HandlerEdge.h"
#include "wait/HeldInput.h"

namespace orvanta {
namespace {

/** A window with a button, a shortcut and a text field, noting what each was given. */
class InputWindow : public QWidget {
public:
    InputWindow()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Go"), this);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the text field
        field = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(field);
        connect(button, &QPushButton::clicked, this, [this] { happened.push_back("click"); });
        connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this), &QShortcut::activated,
                this, [this] { happened.push_back("shortcut"); });
        connect(field, &QLineEdit::textEdited, this,
                [this](const QString& text) { happened.push_back("typed " + text.toStdString()); });
        show();
        activateWindow();
    }

    /** A click on the button, a shortcut and a key, as the window system delivers them. */
    void useIt()
    {
        // Sent to the QWindow rather than to a widget, so Qt itself finds the receiver: the button
        // under the pointer, the shortcut ahead of the focused widget, the field for the plain
        // key.
        QWindow* window = windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(this, button->rect().center()));
        QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
        QTest::keyClick(window, 'x');
    }

    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    std::vector<std::string> happened;
};

class HeldInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Key events and shortcuts depend on an active window and a focused field, so the tests
        // cannot start before both are in place.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.field->setFocus();
    }

    InputWindow window;
};

TEST_F(HeldInputTest, InputIsHeldWhileItLivesAndRunsAfterInTheOrderItCame)
{
    {
        const HeldInput held;
        window.useIt();
        QCoreApplication::processEvents();
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(window.happened.empty()) << window.happened.front();
    }
    // The held input is delivered through the event loop, so the test has to wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.happened.size() >= 3; }, 5000));
    EXPECT_EQ(window.happened, (std::vector<std::string>{"click", "shortcut", "typed x"}));
    window.useIt();
    // Three more entries, 3 + 3 = 6, without the event loop being run in between.
    EXPECT_EQ(window.happened.size(), 6u) << "input after the hold runs at once";
}

TEST_F(HeldInputTest, WhatWasHeldIsDroppedWhenTheProgramIsEnding)
{
    runHandler([&] {
        {
            const HeldInput held;
            window.useIt();
            HandlerEdge::requestStop(); // as a close during the wait does
        }
        // Gives anything wrongly queued at the end of the hold its chance to arrive before the log
        // is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.happened.empty()) << window.happened.front();
    });
}

TEST_F(HeldInputTest, ThePointersMovesGoOn)
{
    const HeldInput held;
    window.button->setAttribute(Qt::WA_Hover);
    QTest::mouseMove(window.windowHandle(), window.button->mapTo(&window, QPoint(2, 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.button->underMouse(); }, 5000));
}

} // namespace
} // namespace orvanta
