// A long session: back and forth over a folder of pictures with the picture window open. Run in
// the sanitizer build, LeakSanitizer fails the test on any leak at exit; in every build the
// memory in use at the end may exceed that after the warm-up by no more than the two pictures
// the windows hold (and the allocator's slack).

#include <unistd.h>

#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "support/BadInputFixture.h"
#include "support/ResidentMemory.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

constexpr int kFiles = 20;
constexpr int kSteps = 500;
constexpr int kWarmUpSteps = 100;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Whatever the allocator keeps for reuse beyond the pictures themselves.
constexpr long kSlackBytes = 16L << 20;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in a quarantine of up to 256 MiB before reusing them, so
// resident memory says nothing about growth there; its leak check at exit does that instead.
constexpr bool kResidentMemoryTellsGrowth = false;
#else
constexpr bool kResidentMemoryTellsGrowth = true;
#endif

class LongSession : public test::BadInputTest {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        // Every step must show its file, so the wait is long enough for a loaded machine; it
        // ends as soon as the report is there.
        form1.setReportWait({5ms, 2000});
        for (int n = 0; n < kFiles; ++n) {
            const int hue = n * 360 / kFiles;
            test::writeJpeg(photos.file("photo-" + std::to_string(n) + ".jpg"),
                            {.width = kWidth + n,
                             .height = kHeight - n,
                             .colour = QColor::fromHsv(hue, 200, 200),
                             .progressive = n % 2 == 1});
        }
        open(photos.file("photo-0.jpg"));
        ASSERT_EQ(FileList->size(), static_cast<std::size_t>(kFiles));
        doubleClickPreview();
        ASSERT_TRUE(form2.isVisible());
    }

    /** One step: along the list, turning at either end; the picture window follows now and then. */
    void step(int number)
    {
        if (FileIndex == 0)
            goingForward_ = true;
        if (FileIndex == kFiles - 1)
            goingForward_ = false;
        goingForward_ ? forward() : back();
        if (number % 5 == 0)
            doubleClickPreview();
        paint();
    }

private:
    bool goingForward_ = true;
};

TEST_F(LongSession, FiveHundredStepsNeitherFailNorGrow)
{
    const long pictureBytes = static_cast<long>(kWidth) * kHeight * 3;
    long warmedUp = 0;
    int shownAsListed = 0;
    for (int number = 1; number <= kSteps; ++number) {
        step(number);
        const std::string& listed = (*FileList)[static_cast<std::size_t>(FileIndex)];
        if (form1.currentFile() == listed && memo() == reportFor(listed))
            ++shownAsListed;
        if (number == kWarmUpSteps)
            warmedUp = test::residentBytes();
    }
    const long atEnd = test::residentBytes();
    RecordProperty("resident_after_warm_up", std::to_string(warmedUp));
    RecordProperty("resident_at_end", std::to_string(atEnd));
    std::cout << "resident memory after " << kWarmUpSteps << " steps: " << warmedUp / 1024
              << " KiB, after " << kSteps << ": " << atEnd / 1024 << " KiB (growth "
              << (atEnd - warmedUp) / 1024 << " KiB); " << shownAsListed << " of " << kSteps
              << " steps showed their file\n";

    EXPECT_TRUE(takeReports().isEmpty());
    EXPECT_EQ(shownAsListed, kSteps) << "every step shows the file it stepped to";
    if (kResidentMemoryTellsGrowth)
        EXPECT_LE(atEnd - warmedUp, 2 * pictureBytes + kSlackBytes);
    else
        std::cout << "growth not judged: AddressSanitizer holds freed memory in quarantine\n";
    EXPECT_TRUE(test::folderEntries(reportFolder.path()).empty()) << "no report file left behind";
}

} // namespace
} // namespace orvanta
