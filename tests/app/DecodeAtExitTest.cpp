// The program ends while a picture is still decoding on a worker: the end does not wait for the
// decode, and nothing is left behind (the sanitizer build checks for leaks at exit).

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/Startup.h"
#include "support/JpegEdits.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"
#include "wait/HandlerEdge.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"

namespace orvanta {
namespace {

TEST(ProgramEnd, EndsWhileAPictureIsStillDecoding)
{
    const test::ScratchFolder tools;
    const test::ScratchFolder photos;
    test::writeStandIn(tools.file("jhead"), "print report for $1\\n");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (tools.path() + ":" + path).c_str(), 1);
    // Decoded at a quarter of 32,768 x 32,767: longer than the report takes to come.
    const std::string file = photos.file("claims-huge.jpg");
    test::writeFile(file, test::withFrameSize(test::jpegBytes(), 32768, 32767));

    bool shown = false;
    bool decodingAtTheEnd = false;
    QTimer::singleShot(0, [&] {
        runHandler([&] { Form1->openChosen(file); });
        shown = Form1->currentFile() == file;
        decodingAtTheEnd = !Form1->Image1->isPictureDecoded();
        Form1->close();
    });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    const int result = runOrvanta(*qApp);
    ::setenv("PATH", path.c_str(), 1);

    EXPECT_EQ(result, 0) << "the program did not end by itself";
    EXPECT_TRUE(shown);
    if (!decodingAtTheEnd)
        GTEST_SKIP() << "the picture was decoded before the end; nothing was left to stop";
}

} // namespace
} // namespace orvanta
