#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "browse/FileList.h"
#include "support/CapturedReports.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"
#include "wait/HandlerEdge.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta::test {

/**
 * Both windows as start-up makes them, with the error reporting captured, a report folder of
 * the test's own and a folder for fake tools put in front of PATH.
 */
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileList.reset();
        FileIndex = 0;
        originalPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        Form1 = &form1;
        Form2 = &form2;
        form1.setReportFolder(reportFolder.path());
        form1.setReportWait({std::chrono::milliseconds(200), 50});
    }

    void TearDown() override
    {
        ::setenv("PATH", originalPath_.c_str(), 1);
        Form1 = nullptr;
        Form2 = nullptr;
    }

    /**
     * Puts a fake jhead in front of PATH: the compiled stand-in running `script` (its commands
     * are listed in tests/standin/StandIn.cpp), since the program runs its tool confined.
     */
    void useFakeJhead(const std::string& script)
    {
        writeStandIn(tools.file("jhead"), script);
        ::setenv("PATH", (tools.path() + ":" + originalPath_).c_str(), 1);
    }

    /** Puts the real jhead in front of PATH, through a symbolic link named jhead. */
    void useRealJhead()
    {
        ::unlink(tools.file("jhead").c_str());
        ASSERT_EQ(::symlink("/usr/bin/jhead", tools.file("jhead").c_str()), 0);
        ::setenv("PATH", (tools.path() + ":" + originalPath_).c_str(), 1);
    }

    /**
     * A fake jhead that reports "report for <file>" at once, waited for in short pauses, as many
     * as a loaded machine may need: the wait ends as soon as the report is there.
     */
    void useEchoingJhead()
    {
        useFakeJhead("print report for $1\\n");
        form1.setReportWait({std::chrono::milliseconds(20), 500});
    }

    /** Shows a file as a handler would: a failure goes to the (captured) error reporting. */
    void showFile(const std::string& path)
    {
        runHandler([&] { form1.GetJpegFileHeader(path); });
    }

    /** What the fake tools below write for a file. */
    static QString reportFor(const std::string& path)
    {
        return QStringLiteral("report for ") + QString::fromStdString(path) + QLatin1Char('\n');
    }

    /** Shows the window and waits until the window system has it on screen. */
    void showMainWindow()
    {
        form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
    }

    CapturedReports reports;
    ScratchFolder reportFolder;
    ScratchFolder tools;
    ScratchFolder photos;
    TForm1 form1;
    TForm2 form2;

private:
    std::string originalPath_;
};

} // namespace orvanta::test
