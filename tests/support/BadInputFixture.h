#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "app/ErrorReporting.h"
#include "browse/FileList.h"
#include "platform/DisplayText.h"
#include "platform/VisibleText.h"
#include "support/CapturedReports.h"
#include "support/JpegWriter.h"
#include "support/PictureWait.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "wait/HandlerEdge.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta::test {

/**
 * Both windows as start-up makes them (the main one on screen), with the error reporting
 * captured, a report folder of the test's own and a fake jhead in front of PATH that writes
 * "report for <its argument>". Every action goes through the handler edge, as a click would.
 */
class BadInputTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useEchoingJhead();
        showMainWindow();
    }

    void TearDown() override
    {
        form2.hide();
        WindowTest::TearDown();
    }

    void withoutJheadOnPath()
    {
        ::unlink(tools.file("jhead").c_str());
        ::setenv("PATH", tools.path().c_str(), 1);
    }

    void open(const std::string& path)
    {
        runHandler([&] { form1.openChosen(path); });
    }
    void back() { QTest::mouseClick(form1.Bback, Qt::LeftButton); }
    void forward() { QTest::mouseClick(form1.Bfrw, Qt::LeftButton); }
    void doubleClickPreview() { QTest::mouseDClick(form1.Image1, Qt::LeftButton); }

    /** Paints both picture boxes and lets failures found while painting be reported. */
    void paint()
    {
        test::grabDecoded(*form1.Image1);
        if (form2.isVisible())
            test::grabDecoded(*form2.Image1);
        QApplication::processEvents();
    }

    /** Reports so far, then forgets them. */
    QStringList takeReports()
    {
        QStringList texts = reports.texts;
        reports.texts.clear();
        reports.titles.clear();
        return texts;
    }

    static QString message(const std::string& text) { return visibleText(withFinalPeriod(text)); }

    QString memo() const { return form1.MImageInfo->toPlainText(); }
};

} // namespace orvanta::test
