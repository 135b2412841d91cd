/*
 * Tests listing a folder's JPEG files against real folders: which entries are kept, in what order,
 * and what happens when the folder cannot be opened or read to the end. The expected order comes
 * from reading the same folder again with readdir(), so a folder must not change between the two
 * reads. Those helper reads also go through the replacement readdir() below, so they belong
 * outside the life of a FailingReads guard. Counting the process's open descriptors before and
 * after shows whether a listing closed its folder.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "browse/FolderListing.h"
#include "platform/PathRules.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

// A read error part-way through a folder cannot be provoked on a real file system, so this test
// binary puts its own readdir() in front of the C library's: it passes every call through
// unless a FailingReads guard is alive on the calling thread, which makes a chosen call fail.
namespace {

// How many more reads succeed before one fails; -1 when no failure is due.
std::atomic<int> readsBeforeFailure{-1};
// A default id stands for no thread, so it equals no running thread's id.
std::atomic<std::thread::id> failingThread{};

} // namespace

// C linkage gives this function the C library's symbol name, so the program's calls reach it
// first.
extern "C" struct dirent* readdir(DIR* directory)
{
    using Readdir = struct dirent* (*)(DIR*);
#ifdef __USE_FILE_OFFSET64
    // With 64-bit file offsets the C library's header maps readdir to the symbol readdir64, so
    // that is the name to look up. RTLD_NEXT searches the libraries after this binary; finding
    // this function again would recurse without end.
    static const auto systemReaddir = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir64"));
#else
    static const auto systemReaddir = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
#endif
    // The thread is checked first, so that reads on other threads do not use up the count.
    if (failingThread.load() == std::this_thread::get_id() && readsBeforeFailure.load() >= 0) {
        // fetch_sub() gives the value before the subtraction. From 2, the calls see 2, 1 and 0:
        // two pass and the third fails, leaving -1, so later reads pass again.
        if (readsBeforeFailure.fetch_sub(1) == 0) {
            // readdir() returns null at the end of a folder too; only errno tells an error from
            // the end.
            errno = EIO;
            return nullptr;
        }
    }
    return systemReaddir(directory);
}

namespace orvanta {
namespace {

// Guards must not overlap: the state is shared, so the end of one disarms the other.
class FailingReads {
public:
    explicit FailingReads(int readsBefore)
    {
        readsBeforeFailure = readsBefore;
        failingThread = std::this_thread::get_id();
    }
    ~FailingReads()
    {
        failingThread = std::thread::id{};
        readsBeforeFailure = -1;
    }
    // A copy's destructor would disarm the failure while the original was still alive.
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

/** Every name readdir() yields for the folder, "." and ".." included, in its order. */
std::vector<std::string> readdirNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    EXPECT_NE(directory, nullptr) << folder;
    if (!directory)
        return names;
    // Reads through the replacement above, so a live guard on this thread could cut the names
    // short.
    while (const dirent* entry = ::readdir(directory))
        names.emplace_back(entry->d_name);
    ::closedir(directory);
    return names;
}

/** The paths the listing should give: readdir's order, kept to the names given. */
Paths inReaddirOrder(const std::string& folder, const std::set<std::string>& names)
{
    Paths paths;
    for (const std::string& name : readdirNames(folder)) {
        if (names.count(name) != 0)
            paths.push_back(folder + "/" + name);
    }
    return paths;
}

// The count includes ".", ".." and the descriptor that reads this folder. With 0, 1 and 2 open it
// gives 6. The extra three are the same each time, so two counts can be compared.
std::size_t openFileCount()
{
    return readdirNames("/proc/self/fd").size();
}

void makeFile(const std::string& path)
{
    test::writeFile(path, std::string("not really a picture"));
}

enum class Kind { File, Directory, LinkToFile, LinkToDirectory, DanglingLink };

void make(const test::ScratchFolder& scratch, const std::string& name, Kind kind)
{
    const std::string path = scratch.file(name);
    switch (kind) {
    case Kind::File:
        makeFile(path);
        break;
    case Kind::Directory:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << name;
        break;
    case Kind::LinkToFile:
        // The target's name ends in " target", so the target is not itself listed as a JPEG file.
        makeFile(path + " target");
        // The link holds a bare name, which is resolved from the folder the link is in.
        ASSERT_EQ(::symlink((name + " target").c_str(), path.c_str()), 0) << name;
        break;
    case Kind::LinkToDirectory:
        ASSERT_EQ(::mkdir((path + " folder").c_str(), 0755), 0) << name;
        ASSERT_EQ(::symlink((name + " folder").c_str(), path.c_str()), 0) << name;
        break;
    case Kind::DanglingLink:
        ASSERT_EQ(::symlink("nothing here", path.c_str()), 0) << name;
        break;
    }
}

struct EntryCase {
    std::string name;
    Kind kind;
    bool listed;
};

// A name counts when it ends in .jpg or .jpeg in any case, even with nothing before the dot.
// Directories and links to them are left out, but a link to nothing is kept. The odd names check
// that blanks, quotes, line breaks and invalid UTF-8 come through unchanged.
const std::vector<EntryCase> entryTable = {
    {"a.JPG", Kind::File, true},
    {"b.Jpeg", Kind::File, true},
    {"c.b.jpg", Kind::File, true},
    {".jpg", Kind::File, true},
    {".y.jpg", Kind::File, true},
    {"mixed.jPeG", Kind::File, true},
    {"with blanks  .jpg", Kind::File, true},
    {"quotes'\".jpg", Kind::File, true},
    {"$(touch pwned).jpg", Kind::File, true},
    {"new\nline.jpg", Kind::File, true},
    {"-leading dash.jpg", Kind::File, true},
    {"\xff\xfe.jpg", Kind::File, true},
    {"back\\slash*?.jpg", Kind::File, true},
    {"w.jpg", Kind::LinkToFile, true},
    {"v.jpg", Kind::DanglingLink, true},
    {"d.jpe", Kind::File, false},
    {"e.jfif", Kind::File, false},
    {"f.jpg.bak", Kind::File, false},
    {"jpg", Kind::File, false},
    {"x.jpg", Kind::Directory, false},
    {"z.jpg", Kind::LinkToDirectory, false},
};

TEST(FolderListing, ListsExactlyTheJpegFilesWithTheirExactBytes)
{
    test::ScratchFolder scratch;
    std::set<std::string> expected;
    for (const EntryCase& entry : entryTable) {
        make(scratch, entry.name, entry.kind);
        if (entry.listed)
            expected.insert(scratch.file(entry.name));
    }

    const Paths listed = listJpegFiles(scratch.path());

    // A set drops duplicates, so a smaller size than the list's means that a path came twice.
    const std::set<std::string> listedSet(listed.begin(), listed.end());
    EXPECT_EQ(listed.size(), listedSet.size()) << "an entry was listed twice";
    for (const EntryCase& entry : entryTable) {
        EXPECT_EQ(listedSet.count(scratch.file(entry.name)), entry.listed ? 1u : 0u)
            << "entry \"" << entry.name << '"';
    }
    // Also catches paths outside the table, such as a link's target, which the loop above does not
    // look for.
    EXPECT_EQ(listedSet, expected);
}

/** A folder of JPEG files mixed with other files, enough that sorting would show. */
std::set<std::string> makeManyFiles(const test::ScratchFolder& scratch)
{
    std::set<std::string> jpegNames;
    for (int i = 0; i < 40; ++i) {
        // Sorting would put "picture 10" before "picture 2", and the two extensions and the notes
        // mix the names further.
        const std::string name = "picture " + std::to_string(i) + (i % 2 ? ".jpg" : ".JPEG");
        makeFile(scratch.file(name));
        makeFile(scratch.file("note " + std::to_string(i) + ".txt"));
        jpegNames.insert(name);
    }
    return jpegNames;
}

TEST(FolderListing, KeepsTheOrderReaddirYields)
{
    test::ScratchFolder scratch;
    const std::set<std::string> jpegNames = makeManyFiles(scratch);

    const Paths listed = listJpegFiles(scratch.path());

    EXPECT_EQ(listed, inReaddirOrder(scratch.path(), jpegNames));
}

TEST(FolderListing, DoesNotSortWhereTheFileSystemOrderDiffers)
{
    test::ScratchFolder scratch;
    const std::set<std::string> jpegNames = makeManyFiles(scratch);
    const Paths fileSystemOrder = inReaddirOrder(scratch.path(), jpegNames);
    // Without this the test would fail on such a file system, even for a listing that does not
    // sort.
    if (std::is_sorted(fileSystemOrder.begin(), fileSystemOrder.end()))
        GTEST_SKIP() << "this file system yields the names sorted, so sorting cannot show";

    const Paths listed = listJpegFiles(scratch.path());

    EXPECT_FALSE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed, fileSystemOrder);
}

TEST(FolderListing, JoinsWithOneSlashWhenTheFolderEndsWithOne)
{
    test::ScratchFolder scratch;
    makeFile(scratch.file("a.jpg"));

    EXPECT_EQ(listJpegFiles(scratch.path() + "/"), Paths{scratch.file("a.jpg")});
}

TEST(FolderListing, GivesNothingForAFolderThatCannotBeOpened)
{
    test::ScratchFolder scratch;
    makeFile(scratch.file("plain.jpg"));
    // An empty name, a missing folder, a plain file, and a folder inside a missing one.
    const std::vector<std::string> folders = {
        "", scratch.file("missing"), scratch.file("plain.jpg"), scratch.file("missing/deeper")};
    for (const std::string& folder : folders)
        EXPECT_TRUE(listJpegFiles(folder).empty()) << '"' << folder << '"';
}

TEST(FolderListing, GivesNothingForAFolderItMayNotRead)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder, so a forbidden folder cannot be made";
    test::ScratchFolder scratch;
    const std::string folder = scratch.file("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    makeFile(folder + "/a.jpg");
    // Comes after the file is made, since nothing can be created in a folder without permissions.
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);

    // EXPECT lets the test go on to the chmod() below, which gives the permissions back even when
    // this fails.
    EXPECT_TRUE(listJpegFiles(folder).empty());
    ::chmod(folder.c_str(), 0755);
}

TEST(FolderListing, KeepsWhatWasReadBeforeAReadError)
{
    test::ScratchFolder scratch;
    const std::set<std::string> jpegNames = makeManyFiles(scratch);
    const std::vector<std::string> allNames = readdirNames(scratch.path());
    // The folder holds 80 files, so 30 reads end well inside it. The count includes "." and ".."
    // when they come up.
    constexpr std::size_t readsBefore = 30;
    ASSERT_LT(readsBefore, allNames.size());
    const std::set<std::string> namesBefore(allNames.begin(), allNames.begin() + readsBefore);
    std::set<std::string> jpegsBefore;
    // set_intersection() needs sorted input, which both sets provide.
    std::set_intersection(namesBefore.begin(), namesBefore.end(), jpegNames.begin(),
                          jpegNames.end(), std::inserter(jpegsBefore, jpegsBefore.end()));
    // The failure must fall after the first JPEG file and before the last, or the test could not
    // tell a partial listing from an empty or full one.
    ASSERT_FALSE(jpegsBefore.empty());
    ASSERT_LT(jpegsBefore.size(), jpegNames.size());
    const std::size_t filesOpenBefore = openFileCount();

    Paths listed;
    {
        // Reads 1 to 30 pass and the 31st fails. The block ends the guard before the checks below
        // read folders themselves.
        FailingReads failing(static_cast<int>(readsBefore));
        listed = listJpegFiles(scratch.path());
    }

    EXPECT_EQ(listed, inReaddirOrder(scratch.path(), jpegsBefore));
    EXPECT_EQ(openFileCount(), filesOpenBefore) << "the folder was left open";
}

TEST(FolderListing, ClosesTheFolderEachTime)
{
    test::ScratchFolder scratch;
    makeFile(scratch.file("a.jpg"));
    const std::size_t filesOpenBefore = openFileCount();

    // A descriptor left open in each round would raise the count by three.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(listJpegFiles(scratch.path()).size(), 1u);

    EXPECT_EQ(openFileCount(), filesOpenBefore);
}

} // namespace
} // namespace orvanta
