#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "ui/OneLineLabel.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** A folder of five JPEG files opened on the first one as the listing orders them. */
class Step : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A slow file's report comes once the test has made the file "go".
        useFakeJhead("if-arg never hang\nif-arg slow wait-for " + go() +
                     "\nprint report for $1\\n");
        // Long enough for any report to come on a loaded machine; it ends when it is there.
        form1.setReportWait(kReportComes);
        for (const char* name : {"e.jpg", "c.jpg", "a.jpg", "d.jpg", "b.jpg"})
            test::writeJpeg(photos.file(name));
        form1.openChosen(photos.file("a.jpg"));
        ASSERT_TRUE(FileList.has_value());
        ASSERT_EQ(FileList->size(), 5u);
        const Path first = FileList->front();
        form1.openChosen(first);
        ASSERT_EQ(FileIndex, 0);
    }

    std::string shownFile() const { return form1.currentFile(); }
    std::string go() const { return tools.file("go"); }

    static constexpr ReportWait kReportComes{20ms, 500};
};

TEST_F(Step, FollowsTheListingOrderWithoutWrapping)
{
    const FileNames listed = *FileList;
    form1.Bback->click();
    EXPECT_EQ(FileIndex, 0) << "no wrap to the last file";

    for (std::int32_t position = 1; position < 5; ++position) {
        form1.Bfrw->click();
        EXPECT_EQ(FileIndex, position);
        EXPECT_EQ(shownFile(), listed[static_cast<size_t>(position)]);
    }
    form1.Bfrw->click();
    EXPECT_EQ(FileIndex, 4) << "no wrap to the first file";
    EXPECT_EQ(shownFile(), listed[4]);

    form1.Bback->click();
    EXPECT_EQ(FileIndex, 3);
    EXPECT_EQ(shownFile(), listed[3]);
    EXPECT_TRUE(reports.texts.isEmpty());
    EXPECT_TRUE(form1.Bback->isEnabled() && form1.Bfrw->isEnabled());
}

TEST_F(Step, ReportThatNeverComesStillMovesThePosition)
{
    // Rename the second listed file so that its report never comes, keeping the listing.
    const std::string never = photos.file("never.jpg");
    ASSERT_EQ(::rename((*FileList)[1].c_str(), never.c_str()), 0);
    (*FileList)[1] = never;
    const std::string first = shownFile();

    form1.setReportWait({20ms, 50});
    form1.Bfrw->click();
    EXPECT_EQ(FileIndex, 1);
    EXPECT_EQ(shownFile(), first) << "the display keeps the file shown before";

    form1.setReportWait(kReportComes);
    form1.Bfrw->click();
    EXPECT_EQ(FileIndex, 2);
    EXPECT_EQ(shownFile(), (*FileList)[2]);
}

TEST_F(Step, DeletedFileIsSteppedOntoAndItsFailureReported)
{
    const std::string gone = (*FileList)[1];
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    const std::string first = shownFile();

    form1.Bfrw->click();
    EXPECT_EQ(FileIndex, 1);
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_EQ(reports.texts[0], QStringLiteral("Cannot open file ") + QString::fromStdString(gone) +
                                    QLatin1Char('.'));
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(gone));
    EXPECT_EQ(shownFile(), first) << "the preview keeps the earlier picture";
}

TEST_F(Step, NestedClicksMoveInOrderAndTheDisplayEndsOnTheLast)
{
    // The first step waits for a slow report, which comes only after three more clicks.
    const std::string slow = photos.file("slow.jpg");
    ASSERT_EQ(::rename((*FileList)[1].c_str(), slow.c_str()), 0);
    (*FileList)[1] = slow;

    std::vector<std::int32_t> seen;
    QTimer::singleShot(0, [&] {
        form1.Bfrw->click();
        seen.push_back(FileIndex);
        form1.Bfrw->click();
        seen.push_back(FileIndex);
        form1.Bback->click();
        seen.push_back(FileIndex);
        test::writeFile(go(), std::string());
    });
    form1.Bfrw->click();

    EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 3, 2}));
    EXPECT_EQ(FileIndex, 2);
    EXPECT_EQ(shownFile(), (*FileList)[2]) << "the file asked for last";
}

} // namespace
} // namespace orvanta
