#include <unistd.h>

#include <gtest/gtest.h>

#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include "platform/DisplayText.h"
#include "support/WindowFixture.h"
#include "ui/DroppedFile.h"
#include "ui/OneLineLabel.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** A file URL as a file manager puts it in a drag: the path's bytes percent-encoded. */
QUrl fileUrl(const std::string& path)
{
    return QUrl::fromEncoded(QByteArray("file://") +
                             QByteArray::fromStdString(path).toPercentEncoding("/"));
}

class Drop : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useEchoingJhead();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            test::writeJpeg(photos.file(name));
    }

    /** Drops URLs on a widget as the window system would, drag enter first. */
    static bool drop(QWidget* target, const QList<QUrl>& urls)
    {
        // Lives only until this method returns, before the queued open runs, so the window has to
        // take the path out during the drop event.
        QMimeData data;
        data.setUrls(urls);
        const QPointF where(10, 10);
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A drop reaches only a widget that accepted the drag, so a refusal ends it here.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    /** Lets the queued open run and waits for its report. */
    void waitUntilShown(const std::string& path)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form1.currentFile() == path; }, 5000))
            << "shown: " << form1.currentFile();
    }
};

TEST_F(Drop, DroppedFileIsOpenedAsIfChosenInTheDialog)
{
    ASSERT_TRUE(drop(&form1, {fileUrl(photos.file("b.jpg"))}));
    waitUntilShown(photos.file("b.jpg"));

    ASSERT_TRUE(FileList.has_value());
    EXPECT_EQ(FileList->size(), 3u) << "the drop lists the file's folder like the Open";
    // Stops on a negative index, which the cast below would turn into a huge one.
    ASSERT_GE(FileIndex, 0);
    EXPECT_EQ((*FileList)[static_cast<size_t>(FileIndex)], photos.file("b.jpg"));
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("b.jpg"));
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(photos.file("b.jpg")));
    EXPECT_TRUE(reports.texts.isEmpty());
}

// While an Open lists its folder it holds the user's input back; a drop that comes meanwhile
// waits as well, and is opened after it, not in the middle of it.
TEST_F(Drop, DroppedWhileAnOpenListsItsFolderIsOpenedAfterIt)
{
    const test::ScratchFolder other;
    // This folder holds one file and the other holds three, so the list size checked at the end
    // tells which listing came last.
    const std::string chosen = test::writeJpeg(other.file("x.jpg"));
    ASSERT_TRUE(drop(&form1, {fileUrl(photos.file("b.jpg"))})); // queued: runs in the listing
    runHandler([&] { form1.openChosen(chosen); });
    waitUntilShown(photos.file("b.jpg"));

    ASSERT_TRUE(FileList.has_value());
    EXPECT_EQ(FileList->size(), 3u) << "the list is the dropped file's folder, made last";
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("b.jpg"));
}

TEST_F(Drop, OfSeveralFilesTheFirstIsOpened)
{
    ASSERT_TRUE(drop(&form1, {fileUrl(photos.file("c.jpg")), fileUrl(photos.file("a.jpg"))}));
    waitUntilShown(photos.file("c.jpg"));
}

TEST_F(Drop, FileDroppedOnTheTextBoxIsOpenedNotInsertedAsText)
{
    // The viewport is the widget that receives a text box's drops, and QPlainTextEdit would by
    // default insert the URL as text.
    ASSERT_TRUE(drop(form1.MImageInfo->viewport(), {fileUrl(photos.file("a.jpg"))}));
    waitUntilShown(photos.file("a.jpg"));
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(photos.file("a.jpg")));
}

TEST_F(Drop, DataWithoutALocalFileIsRefused)
{
    EXPECT_FALSE(drop(&form1, {QUrl(QStringLiteral("https://example.org/a.jpg"))}));
    EXPECT_FALSE(drop(&form1, {}));
    // An open the drops queued runs before this mark, and to its end before the wait looks.
    bool marked = false;
    QMetaObject::invokeMethod(&form1, [&] { marked = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return marked; }, 10000));
    EXPECT_FALSE(FileList.has_value());
    EXPECT_TRUE(form1.currentFile().empty());
    EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_F(Drop, ANonUtf8NameArrivesAsItsBytes)
{
    const std::string odd = test::writeJpeg(photos.file("caf\xe9.jpg"));
    ASSERT_TRUE(drop(&form1, {fileUrl(odd)}));
    waitUntilShown(odd);
    EXPECT_EQ(form1.Label1->text(), displayText(Path("caf\xe9.jpg")));
    ::unlink(odd.c_str()); // the scratch folder cannot remove a name that is not UTF-8
}

struct DroppedUrls {
    const char* name;
    QList<QUrl> urls;
    std::optional<Path> first;
};

class FirstDroppedFile : public ::testing::TestWithParam<DroppedUrls> {};

TEST_P(FirstDroppedFile, IsTheFirstLocalFileAsBytes)
{
    QMimeData data;
    data.setUrls(GetParam().urls);
    EXPECT_EQ(firstDroppedFile(&data), GetParam().first);
}

// URLs that are not local files are passed over until one is found, and the path comes back as its
// unencoded bytes. The names become part of the test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Urls, FirstDroppedFile,
    ::testing::Values(
        DroppedUrls{"None", {}, std::nullopt},
        DroppedUrls{"OneFile", {fileUrl("/p/a.jpg")}, Path("/p/a.jpg")},
        DroppedUrls{"FirstOfTwo", {fileUrl("/p/b.jpg"), fileUrl("/p/a.jpg")}, Path("/p/b.jpg")},
        DroppedUrls{"RemoteSkipped",
                    {QUrl(QStringLiteral("https://example.org/x.jpg")), fileUrl("/p/a.jpg")},
                    Path("/p/a.jpg")},
        DroppedUrls{"OnlyRemote", {QUrl(QStringLiteral("sftp://host/x.jpg"))}, std::nullopt},
        DroppedUrls{"Spaces", {fileUrl("/p/my photo #1.jpg")}, Path("/p/my photo #1.jpg")},
        DroppedUrls{"Latin1Bytes", {fileUrl("/p/\xe9t\xe9.jpg")}, Path("/p/\xe9t\xe9.jpg")}),
    [](const auto& info) { return std::string(info.param.name); });

// A path given as plain text is not a URL list, so it names no file; a null pointer counts as no
// data.
TEST(FirstDroppedFileOfText, PlainTextIsNoFile)
{
    QMimeData data;
    data.setText(QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(firstDroppedFile(&data), std::nullopt);
    EXPECT_EQ(firstDroppedFile(nullptr), std::nullopt);
}

} // namespace
} // namespace orvanta
