/*
 * Checks where a PrivateFolder is created, who may enter it and that it goes away with its
 * contents. Each test builds its candidate folders inside a scratch folder, constructs a
 * PrivateFolder there and inspects the resulting path on disk. The parameterised tests write the
 * scratch folder as "@" in their tables and expand it at run time, because its path is known only
 * then. Scratch folders and environment overrides are declared before the PrivateFolder, so they
 * outlive it and are still in place when it is removed.
 */
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/PrivateFolder.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

// Uses lstat so that a symbolic link counts as present even when its target is missing. Any lstat
// failure counts as absent.
bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

/** The folder's parent and whether its name is "orvanta-" and six more characters. */
void expectMadeUnder(const std::string& folder, const std::string& base)
{
    const std::string prefix = base + "/orvanta-";
    ASSERT_EQ(folder.rfind(prefix, 0), 0u) << folder;
    // With base "/tmp" the prefix has 13 characters, so the whole path must have 19.
    EXPECT_EQ(folder.size(), prefix.size() + 6) << folder;
}

TEST(PrivateFolderTest, OnlyThisUserCanEnterIt)
{
    const test::ScratchFolder scratch;
    const PrivateFolder folder(std::vector<Path>{scratch.path()});
    expectMadeUnder(folder.path(), scratch.path());
    struct stat status {};
    ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask keeps the set-id and sticky bits as well, so a stray one of those fails the
    // comparison too.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, ::geteuid());
}

TEST(PrivateFolderTest, TwoFoldersAreDistinct)
{
    const test::ScratchFolder scratch;
    const PrivateFolder first(std::vector<Path>{scratch.path()});
    const PrivateFolder second(std::vector<Path>{scratch.path()});
    EXPECT_NE(first.path(), second.path());
}

TEST(PrivateFolderTest, RemovedWithItsContents)
{
    const test::ScratchFolder scratch;
    std::string path;
    {
        // The inner block ends this object's life before the checks below; the path is copied out
        // because it is needed afterwards.
        const PrivateFolder folder(std::vector<Path>{scratch.path()});
        path = folder.path();
        test::writeFile(path + "/report-1.txt", "File name : a.jpg\n");
        test::writeFile(path + "/.hidden", "");
        test::writeFile(path + "/name \xff\nodd", "x");
        // Removal has to delete the link itself, since following it leads nowhere.
        ASSERT_EQ(::symlink("/nonexistent", (path + "/dangling").c_str()), 0);
        // A directory under a report's name: unlinking it like a plain file would fail, and so
        // would removing the parent while it remains.
        ASSERT_EQ(::mkdir((path + "/report-2.txt").c_str(), 0700), 0);
    }
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(scratch.path())) << "only the private folder goes";
}

struct CandidateCase {
    const char* name;
    std::vector<std::string> candidates;
    const char* chosen;
};

void PrintTo(const CandidateCase& c, std::ostream* os)
{
    *os << c.name;
}

/** "@" in a candidate stands for the scratch folder. */
std::string expand(std::string text, const std::string& scratch)
{
    // Replaces the first "@" only. Text without one, such as "" or "/tmp", comes back unchanged.
    if (const auto at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, scratch);
    return text;
}

class CandidateTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateTest, UsesTheFirstThatWorks)
{
    const test::ScratchFolder scratch;
    ASSERT_EQ(::mkdir(scratch.file("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(scratch.file("b").c_str(), 0755), 0);
    test::writeFile(scratch.file("file"), "");
    std::vector<Path> candidates;
    for (const auto& candidate : GetParam().candidates)
        candidates.push_back(expand(candidate, scratch.path()));
    const PrivateFolder folder(candidates);
    expectMadeUnder(folder.path(), expand(GetParam().chosen, scratch.path()));
}

// In SeveralSkipped, "@/missing" was never created, "@/file" is a regular file and "" names
// nothing, so the folder must appear under "@/b".
INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateTest,
    ::testing::Values(CandidateCase{"First", {"@/a", "@/b"}, "@/a"},
                      CandidateCase{"MissingSkipped", {"@/missing", "@/b"}, "@/b"},
                      CandidateCase{"EmptySkipped", {"", "@/b"}, "@/b"},
                      CandidateCase{"FileSkipped", {"@/file", "@/a"}, "@/a"},
                      CandidateCase{"SeveralSkipped", {"@/missing", "@/file", "", "@/b"}, "@/b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFolderTest, ThrowsWhenNoCandidateWorks)
{
    const test::ScratchFolder scratch;
    test::writeFile(scratch.file("file"), "");
    const std::vector<Path> candidates{scratch.file("missing"), scratch.file("missing/deeper"),
                                       scratch.file("file"), ""};
    EXPECT_EQ(test::failureOf([&] { PrivateFolder folder(candidates); }),
              "Cannot create a private folder for jhead reports; no reports can be shown");
    // An empty list must fail with the same message as a list in which nothing works.
    EXPECT_EQ(test::failureOf([] { PrivateFolder folder(std::vector<Path>{}); }),
              "Cannot create a private folder for jhead reports; no reports can be shown");
}

struct EnvironmentCase {
    const char* name;
    // nullopt and "" are different cases: a variable that is absent and one that is present but
    // empty.
    std::optional<std::string> runtimeDir;
    std::optional<std::string> tmpDir;
    const char* chosen;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefaultCandidateTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(DefaultCandidateTest, TriesRuntimeDirThenTmpDirThenTmp)
{
    const test::ScratchFolder scratch;
    ASSERT_EQ(::mkdir(scratch.file("runtime").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(scratch.file("tmp").c_str(), 0755), 0);
    const auto& c = GetParam();
    const auto expanded = [&](const std::optional<std::string>& value) {
        return value ? std::optional(expand(*value, scratch.path())) : std::nullopt;
    };
    const test::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", expanded(c.runtimeDir));
    const test::ScopedEnvironment tmpDir("TMPDIR", expanded(c.tmpDir));
    // Without a candidate list the environment decides, so both overrides must be in place before
    // this line.
    const PrivateFolder folder;
    expectMadeUnder(folder.path(), expand(c.chosen, scratch.path()));
}

// The last three cases end in the real /tmp, outside the scratch folder, so they need it to be
// writable and rely on the PrivateFolder to remove what it made there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultCandidateTest,
    ::testing::Values(EnvironmentCase{"RuntimeDirFirst", "@/runtime", "@/tmp", "@/runtime"},
                      EnvironmentCase{"RuntimeDirUnset", std::nullopt, "@/tmp", "@/tmp"},
                      EnvironmentCase{"RuntimeDirEmpty", "", "@/tmp", "@/tmp"},
                      EnvironmentCase{"RuntimeDirMissing", "@/gone", "@/tmp", "@/tmp"},
                      EnvironmentCase{"BothUnset", std::nullopt, std::nullopt, "/tmp"},
                      EnvironmentCase{"BothEmpty", "", "", "/tmp"},
                      EnvironmentCase{"BothMissing", "@/gone", "@/gone", "/tmp"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
