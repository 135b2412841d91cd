// Only regular files are read, never blocking on what a name stands for, and never more than a
// camera file's worth of bytes.

#include <algorithm>
#include <chrono>
#include <optional>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/RegularFile.h"
#include "support/Failures.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

/**
 * The failure regularFileBytes gives for a path, bounded in time: should the call block (a FIFO
 * opened for reading waits for a writer), a writer is opened to set it free and the test fails.
 */
std::string refusalOf(
    const std::string& path, const std::function<void(const std::string&)>& read =
                                 [](const std::string& p) { regularFileBytes(p); })
{
    auto call = std::async(std::launch::async,
                           [path, read] { return test::failureOf([&] { read(path); }); });
    if (call.wait_for(10s) == std::future_status::timeout) {
        ADD_FAILURE() << "regularFileBytes blocked on " << path;
        const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return call.get();
}

TEST(RegularFile, ReadsEveryByteOfARegularFile)
{
    const test::ScratchFolder scratch;
    const Bytes picture = test::jpegBytes({.width = 40, .height = 30});
    test::writeFile(scratch.file("a.jpg"), picture);
    test::writeFile(scratch.file("empty.jpg"), Bytes());
    ASSERT_EQ(::symlink(scratch.file("a.jpg").c_str(), scratch.file("link.jpg").c_str()), 0);
    // Larger than any first guess of the size, and sparse: no disk is taken.
    const std::string big = scratch.file("big.jpg");
    test::writeFile(big, Bytes{0xFF, 0xD8});
    ASSERT_EQ(::truncate(big.c_str(), 8 << 20), 0);

    EXPECT_EQ(regularFileBytes(scratch.file("a.jpg")), picture);
    EXPECT_EQ(regularFileBytes(scratch.file("empty.jpg")), Bytes());
    EXPECT_EQ(regularFileBytes(scratch.file("link.jpg")), picture) << "a link to a file is read";
    const Bytes bigBytes = regularFileBytes(big);
    ASSERT_EQ(bigBytes.size(), std::size_t{8} << 20);
    EXPECT_EQ(bigBytes[0], 0xFF);
    EXPECT_EQ(bigBytes[1], 0xD8);
    EXPECT_EQ(bigBytes.back(), 0);
}

// A file's identity stands in for its bytes where a file's times can tell a change: the program
// then need not read the file again to know that it still holds what was read.
TEST(FileIdentity, OfAFileChangedLongAgoIsKeptWithItsBytes)
{
    // Committed with the sources: written well before the tests run.
    const std::string old = QT_TESTCASE_SOURCEDIR "/data/four-screens.json";
    struct stat status {};
    ASSERT_EQ(::stat(old.c_str(), &status), 0);
    if (std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(
                                                std::max(status.st_mtime, status.st_ctime)) <
        2 * kTimestampDoubt)
        GTEST_SKIP() << "the sources were written just now";

    const FileRead read = readRegularFile(old);
    EXPECT_EQ(read.bytes, regularFileBytes(old));
    ASSERT_TRUE(read.identity);
    EXPECT_EQ(read.identity, identityOf(old));
}

TEST(FileIdentity, OfAFileJustWrittenCannotVouchForItsBytes)
{
    // Written again within the same clock tick, with as many bytes, it would look the same.
    const test::ScratchFolder scratch;
    const Bytes picture = test::jpegBytes({.width = 40, .height = 30});
    test::writeFile(scratch.file("a.jpg"), picture);
    const FileRead read = readRegularFile(scratch.file("a.jpg"));
    EXPECT_EQ(read.bytes, picture);
    EXPECT_FALSE(read.identity);
}

TEST(FileIdentity, TellsAnotherFileAndNoFile)
{
    const test::ScratchFolder scratch;
    test::writeFile(scratch.file("a.jpg"), Bytes{1, 2, 3});
    test::writeFile(scratch.file("b.jpg"), Bytes{1, 2, 3});
    const std::optional<FileIdentity> a = identityOf(scratch.file("a.jpg"));
    ASSERT_TRUE(a);
    EXPECT_NE(a, identityOf(scratch.file("b.jpg"))) << "another file with the same bytes";
    ASSERT_EQ(::rename(scratch.file("b.jpg").c_str(), scratch.file("a.jpg").c_str()), 0);
    EXPECT_NE(a, identityOf(scratch.file("a.jpg"))) << "a file put in the place of the one read";
    EXPECT_EQ(identityOf(scratch.file("gone.jpg")), std::nullopt);
}

struct NotAFileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

void PrintTo(const NotAFileCase& c, std::ostream* out)
{
    *out << c.name;
}

void linkTo(const char* target, const std::string& path)
{
    ASSERT_EQ(::symlink(target, path.c_str()), 0);
}

void bindSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

struct HoldsCase {
    const char* name;
    std::function<void(Bytes&)> change; // turns the file's bytes into the ones compared
    bool holds;
};

std::ostream& operator<<(std::ostream& out, const HoldsCase& c)
{
    return out << c.name;
}

class FileHolds : public ::testing::TestWithParam<HoldsCase> {};

// The comparison reads the file in pieces; a difference anywhere, in the first piece or a later
// one, or in the length, makes it false.
TEST_P(FileHolds, OnlyExactlyTheSameBytes)
{
    const test::ScratchFolder scratch;
    Bytes file(300000);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(i * 7 + i / 251);
    test::writeFile(scratch.file("a.jpg"), file);
    Bytes compared = file;
    GetParam().change(compared);
    EXPECT_EQ(regularFileHolds(scratch.file("a.jpg"), compared), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileHolds,
    ::testing::Values(HoldsCase{"Same", [](Bytes&) {}, true},
                      HoldsCase{"FirstByte", [](Bytes& b) { b[0] ^= 1; }, false},
                      HoldsCase{"ByteInALaterPiece", [](Bytes& b) { b[200000] ^= 0x80; }, false},
                      HoldsCase{"LastByte", [](Bytes& b) { b.back() ^= 1; }, false},
                      HoldsCase{"OneByteShorter", [](Bytes& b) { b.pop_back(); }, false},
                      HoldsCase{"OneByteLonger", [](Bytes& b) { b.push_back(0); }, false},
                      HoldsCase{"Nothing", [](Bytes& b) { b.clear(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, EmptyFileHoldsNoBytes)
{
    const test::ScratchFolder scratch;
    test::writeFile(scratch.file("empty.jpg"), Bytes());
    EXPECT_TRUE(regularFileHolds(scratch.file("empty.jpg"), Bytes()));
    EXPECT_FALSE(regularFileHolds(scratch.file("empty.jpg"), Bytes{0xFF}));
}

class NotARegularFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAsCannotOpen)
{
    const test::ScratchFolder scratch;
    const std::string path = scratch.file("p.jpg");
    GetParam().make(path);
    EXPECT_EQ(refusalOf(path), "Cannot open file " + path);
    EXPECT_EQ(refusalOf(path, [](const std::string& p) { regularFileHolds(p, Bytes()); }),
              "Cannot open file " + path)
        << "comparing refuses what reading refuses";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    ::testing::Values(
        NotAFileCase{"Missing", [](const std::string&) {}},
        NotAFileCase{"LinkToDevZero", [](const std::string& p) { linkTo("/dev/zero", p); }},
        NotAFileCase{"LinkToDevNull", [](const std::string& p) { linkTo("/dev/null", p); }},
        NotAFileCase{"LinkToNowhere", [](const std::string& p) { linkTo("/nonexistent", p); }},
        NotAFileCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        NotAFileCase{"Folder",
                     [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
        NotAFileCase{"Socket", bindSocket}),
    [](const auto& info) { return std::string(info.param.name); });

struct TooLargeCase {
    const char* name;
    std::uint64_t size;
};

void PrintTo(const TooLargeCase& c, std::ostream* out)
{
    *out << c.name;
}

class TooLargeFile : public ::testing::TestWithParam<TooLargeCase> {};

TEST_P(TooLargeFile, IsRefusedWithoutBeingRead)
{
    const test::ScratchFolder scratch;
    const std::string path = scratch.file("huge.jpg");
    test::writeFile(path, Bytes{0xFF, 0xD8, 0xFF});
    // Sparse: the size is there, the disk space is not.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(GetParam().size)), 0);

    const long long readBefore = test::bytesReadSoFar();
    EXPECT_EQ(refusalOf(path), "Cannot open file " + path + "; it is larger than 1 GiB");
    const long long readAfter = test::bytesReadSoFar();
    ASSERT_GE(readBefore, 0);
    EXPECT_LT(readAfter - readBefore, 1 << 20) << "the file was read before it was refused";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooLargeFile,
                         ::testing::Values(TooLargeCase{"OneByteOverTheLimit",
                                                        kLargestPictureFile + 1},
                                           TooLargeCase{"FourGibibytes", std::uint64_t{4} << 30}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
