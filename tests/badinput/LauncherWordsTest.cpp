// What orvanta-confine says reaches the program's standard error (the journal on a desktop),
// with the tool's path, once however many pictures it says it for: why it did not run the tool,
// and under ORVANTA_CONFINE_LOG=1 each call it refused. The user sees what they see without it.

#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/BadInputFixture.h"
#include "support/CapturedStandardError.h"
#include "support/Processes.h"

namespace orvanta {
namespace {

struct WordsCase {
    const char* label;
    bool probe;              // the hostile probe as jhead; else a file no kernel executes
    bool namingRefusals;     // ORVANTA_CONFINE_LOG=1
    const char* picture;     // the picture's name up to ".jpg"
    const char* memo;        // what the text box shows, the same with or without the switch
    const char* launcherSays; // the start of the launcher's line
};

void PrintTo(const WordsCase& c, std::ostream* out)
{
    *out << c.label;
}

class LauncherWords : public test::BadInputTest, public ::testing::WithParamInterface<WordsCase> {
};

TEST_P(LauncherWords, ReachTheProgramsStandardErrorOnce)
{
    const WordsCase& c = GetParam();
    const std::string tool = tools.file("jhead");
    ::unlink(tool.c_str());
    if (c.probe)
        test::copyProgram(ORVANTA_PROBE, tool);
    else
        test::writeFile(tool, "neither ELF nor script\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    const test::ScopedEnvironment log("ORVANTA_CONFINE_LOG", c.namingRefusals
                                                                 ? std::optional<std::string>("1")
                                                                 : std::nullopt);
    const std::string first = test::writeJpeg(photos.file(std::string(c.picture) + ".jpg"));
    const std::string second = test::writeJpeg(photos.file(std::string(c.picture) + ".x.jpg"));
    const test::CapturedStandardError errors(photos.file("errors.txt"));

    for (const std::string& picture : {first, second, first}) {
        open(picture);
        EXPECT_TRUE(takeReports().isEmpty());
        EXPECT_EQ(memo(), QString::fromUtf8(c.memo));
        EXPECT_EQ(form1.currentFile(), picture);
    }
    EXPECT_TRUE(test::waitUntil([] { return test::runningChildren().empty(); }));

    const std::string line = "orvanta: " + tool + ": orvanta-confine: " + c.launcherSays;
    const std::vector<std::string> lines = errors.programLines();
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].substr(0, line.size()), line);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherWords,
    ::testing::Values(WordsCase{"NotRun", false, false, "a", "",
                                "cannot execute the tool: Exec format error"},
                      WordsCase{"NamedCall", true, true, "lease-picture",
                                "lease-picture: refused EPERM\n", "refused fcntl("}),
    [](const auto& info) { return std::string(info.param.label); });

// By default a refused call is refused in silence: nothing of the tool reaches the log.
TEST_F(LauncherWords, SayNothingOfARefusedCallByDefault)
{
    const std::string tool = tools.file("jhead");
    ::unlink(tool.c_str());
    test::copyProgram(ORVANTA_PROBE, tool);
    const test::ScopedEnvironment log("ORVANTA_CONFINE_LOG", std::nullopt);
    const std::string picture = test::writeJpeg(photos.file("lease-picture.jpg"));
    const test::CapturedStandardError errors(photos.file("errors.txt"));
    open(picture);
    EXPECT_EQ(memo(), QStringLiteral("lease-picture: refused EPERM\n"));
    EXPECT_TRUE(test::waitUntil([] { return test::runningChildren().empty(); }));
    EXPECT_TRUE(errors.programLines().empty()) << ::testing::PrintToString(errors.programLines());
}

} // namespace
} // namespace orvanta
