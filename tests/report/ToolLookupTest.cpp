/*
 * Checks which file is chosen for a tool's name: the program's own folder comes first, then the
 * elements of the search path in order, passing over missing names, files that are not executable
 * and folders. ToolFolders lays out a scratch tree with these kinds, expand() puts its path into
 * the table's strings, and findTool() is asked from inside cwd/. The last two tests ask
 * findJhead() under a replaced $PATH and findConfiner() in the build tree.
 */
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "report/ToolLookup.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

/** "@" in a case stands for the scratch folder. */
std::string expand(std::string text, const std::string& scratch)
{
    // The search resumes behind the inserted path, so an "@" inside that path is not expanded
    // again. With "/t" as the folder, "@/a:@/b" becomes "/t/a:/t/b".
    for (auto at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + scratch.size()))
        text.replace(at, 1, scratch);
    return text;
}

/** Folders own/, a/, b/ and cwd/ hold an executable "tool"; noexec/ a plain file of that name,
    dir/ a folder of that name, empty/ nothing. */
class ToolFolders {
public:
    ToolFolders()
    {
        // EXPECT and not ASSERT, because GoogleTest's fatal checks return from the function and do
        // not compile in a constructor.
        for (const char* folder : {"own", "a", "b", "cwd", "noexec", "dir", "empty"})
            EXPECT_EQ(::mkdir(scratch_.file(folder).c_str(), 0755), 0);
        for (const char* folder : {"own", "a", "b", "cwd"})
            test::writeScript(scratch_.file(folder) + "/tool", "exit 0");
        test::writeFile(scratch_.file("noexec/tool"), "#!/bin/sh\n");
        // Set explicitly, so that the missing execute permission is the one thing that rules this
        // file out.
        EXPECT_EQ(::chmod(scratch_.file("noexec/tool").c_str(), 0644), 0);
        // A folder normally has execute bits too, so a check of the execute permission alone would
        // accept it.
        EXPECT_EQ(::mkdir(scratch_.file("dir/tool").c_str(), 0755), 0);
    }
    const std::string& path() const { return scratch_.path(); }

private:
    test::ScratchFolder scratch_;
};

/** Runs a test from inside another folder, because an empty search path element means ".". */
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder)
    {
        char old[4096];
        EXPECT_NE(::getcwd(old, sizeof old), nullptr);
        old_ = old;
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    // The working folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    ~ScopedWorkingFolder() { EXPECT_EQ(::chdir(old_.c_str()), 0); }
    // A copy would change the folder back a second time.
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::string old_;
};

// An empty programFolder means that there is no own folder to look in, and an empty found means
// that no candidate fits.
struct LookupCase {
    const char* name;
    const char* programFolder;
    const char* searchPath;
    const char* found;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindToolTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FindToolTest, FindsTheExpectedCandidate)
{
    const ToolFolders folders;
    // Declared after the folders and so destroyed first: the process leaves cwd/ before the
    // scratch tree goes away.
    const ScopedWorkingFolder inCwd(folders.path() + "/cwd");
    const LookupCase& c = GetParam();
    EXPECT_EQ(findTool("tool", expand(c.programFolder, folders.path()),
                       expand(c.searchPath, folders.path())),
              expand(c.found, folders.path()));
}

// Each empty element counts as the current folder, so "@/empty:" has two elements and finds
// "./tool", while an entirely empty search path has none and finds nothing. The result keeps the
// relative form and is not made absolute.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindToolTest,
    ::testing::Values(
        LookupCase{"OwnFolderWinsOverPath", "@/own", "@/a:@/b", "@/own/tool"},
        LookupCase{"OwnFolderWithoutToolFallsToPath", "@/empty", "@/a:@/b", "@/a/tool"},
        LookupCase{"NoOwnFolder", "", "@/b", "@/b/tool"},
        LookupCase{"PathOrderFirst", "@/empty", "@/a:@/b", "@/a/tool"},
        LookupCase{"PathOrderReversed", "@/empty", "@/b:@/a", "@/b/tool"},
        LookupCase{"EmptyElementInTheMiddleIsCwd", "@/empty", "@/empty::@/b", "./tool"},
        LookupCase{"LeadingEmptyElementIsCwd", "@/empty", ":@/b", "./tool"},
        LookupCase{"TrailingEmptyElementIsCwd", "@/empty", "@/empty:", "./tool"},
        LookupCase{"DotElement", "@/empty", "@/empty:.", "./tool"},
        LookupCase{"NotExecutableInPathSkipped", "@/empty", "@/noexec:@/b", "@/b/tool"},
        LookupCase{"NotExecutableInOwnFolderSkipped", "@/noexec", "@/a", "@/a/tool"},
        LookupCase{"DirectoryInPathSkipped", "@/empty", "@/dir:@/b", "@/b/tool"},
        LookupCase{"DirectoryInOwnFolderSkipped", "@/dir", "@/a", "@/a/tool"},
        LookupCase{"MissingFolderSkipped", "@/missing", "@/missing:@/a", "@/a/tool"},
        LookupCase{"NotFound", "@/empty", "@/empty:@/noexec:@/dir:@/missing", ""},
        LookupCase{"EmptySearchPathHasNoElements", "@/empty", "", ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A path of nullopt stands for a PATH that is not set at all, as opposed to one set to some value.
struct JheadCase {
    const char* name;
    std::optional<std::string> path;
    const char* found;
};

void PrintTo(const JheadCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindJheadTest : public ::testing::TestWithParam<JheadCase> {};

// The test program's own folder (the build folder) holds no jhead, so $PATH decides.
TEST_P(FindJheadTest, SearchesThePath)
{
    // Two rows expect the installed jhead, and the check skips the other rows along with them.
    if (::access("/usr/bin/jhead", X_OK) != 0)
        GTEST_SKIP() << "jhead is not installed at /usr/bin/jhead";
    const test::ScratchFolder scratch;
    test::writeScript(scratch.file("jhead"), "exit 0");
    const JheadCase& c = GetParam();
    // Must be in place before findJhead() is called, which takes its search path from the
    // environment.
    const test::ScopedEnvironment path(
        "PATH", c.path ? std::optional(expand(*c.path, scratch.path())) : std::nullopt);
    EXPECT_EQ(findJhead(), expand(c.found, scratch.path()));
}

// The scratch jhead and the installed one swap places in two rows, so the order of the path
// decides and not a fixed location. With PATH unset nothing is found, even though /usr/bin holds
// one: no default path steps in.
INSTANTIATE_TEST_SUITE_P(Cases, FindJheadTest,
                         ::testing::Values(JheadCase{"Installed", "/usr/bin", "/usr/bin/jhead"},
                                           JheadCase{"EarlierInPath", "@:/usr/bin", "@/jhead"},
                                           JheadCase{"LaterInPath", "/usr/bin:@", "/usr/bin/jhead"},
                                           JheadCase{"NotInPath", "/nonexistent", ""},
                                           JheadCase{"PathUnset", std::nullopt, ""}),
                         [](const ::testing::TestParamInfo<JheadCase>& info) {
                             return std::string(info.param.name);
                         });

// The tests run from the build tree, where the launcher sits as it will beside an installed
// program.
TEST(FindConfiner, FindsTheLauncherFromTheProgramsOwnPath)
{
    const Path found = findConfiner();
    // Fatal, because canonical() throws on a path that does not exist.
    ASSERT_FALSE(found.empty());
    // Both sides are resolved first, so symlinks or dots in either spelling do not matter.
    EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(ORVANTA_CONFINER));
}

} // namespace
} // namespace orvanta
