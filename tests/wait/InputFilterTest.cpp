/*
 * Checks what InputFilter does with the user's input under InputRule::Hold. Each test sends input
 * to an InputWindow while a filter lives, runs the event loop, then reads what the window noted in
 * happened. Where a filter sits in inner braces, the closing brace ends the hold, so the checks
 * after it see what was released or dropped.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "wait/HandlerEdge.h"
#include "wait/InputFilter.h"
#include "wait/InputWindow.h"
#include "wait/ProgramEnd.h"

namespace orvanta {
namespace {

class InputFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.field->setFocus();
    }

    test::InputWindow window;
};

TEST_F(InputFilterTest, InputIsHeldWhileItLivesAndRunsAfterInTheOrderItCame)
{
    {
        const InputFilter held(InputRule::Hold);
        window.useIt();
        QCoreApplication::processEvents();
        // The message is evaluated only on failure, so front() is not called on an empty vector.
        EXPECT_TRUE(window.happened.empty()) << window.happened.front();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.happened.size() >= 3; }, 5000));
    EXPECT_EQ(window.happened, (std::vector<std::string>{"click", "shortcut", "typed x"}));
    window.useIt();
    // Three notes from the hold plus three now make six, with no event loop run in between.
    EXPECT_EQ(window.happened.size(), 6u) << "input after the hold runs at once";
}

TEST_F(InputFilterTest, ADroppedFileIsHeldAndOpenedInItsPlaceAmongTheClicksAndKeys)
{
    {
        const InputFilter held(InputRule::Hold);
        window.click();
        window.dropFile();
        window.key();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.happened.empty()) << window.happened.front();
    }
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(window.happened, (std::vector<std::string>{"click", "drop", "typed x"}));
}

TEST_F(InputFilterTest, WhatWasHeldIsDroppedWhenTheProgramIsEnding)
{
    runHandler([&] {
        {
            const InputFilter held(InputRule::Hold);
            window.useIt();
            ProgramEnd::instance().askByClose(); // as a close during the wait does
        }
        // Still inside runHandler, with the filter gone: held input would show up here.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.happened.empty()) << window.happened.front();
    });
}

TEST_F(InputFilterTest, ThePointersMovesGoOn)
{
    // Lives to the test's end, so the hover must arrive during the hold.
    const InputFilter held(InputRule::Hold);
    window.button->setAttribute(Qt::WA_Hover);
    QTest::mouseMove(window.windowHandle(), window.button->mapTo(&window, QPoint(2, 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.button->underMouse(); }, 5000));
}

} // namespace
} // namespace orvanta
