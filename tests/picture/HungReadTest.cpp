// Pictures on storage that hangs (a network share or a phone that stopped answering): a read
// stuck on it is let go as the user moves on, and must not keep the memory it was granted, or the
// pictures of a folder that does answer would never come. The storage is the tests' own
// FUSE file system (tests/slowfolder/SlowFolder.cpp), hung with SIGUSR1.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QTest>

#include "picture/DecodeJob.h"
#include "picture/PictureMemory.h"
#include "platform/RegularFile.h"
#include "support/JpegWriter.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

#ifdef ORVANTA_SLOWFOLDER

/** A mount of the mirrored folder, which answers at once until it is hung. */
class SlowMount {
public:
    SlowMount(const std::string& mirrored, const std::string& scratch)
        : path_(scratch + "/mount")
        , log_(scratch + "/calls.log")
    {
        test::writeFile(scratch + "/delay", "0");
        ::mkdir(path_.c_str(), 0700);
        server_ =
            test::startProgram({ORVANTA_SLOWFOLDER, mirrored, path_, scratch + "/delay", log_});
        mounted_ = server_ > 0 && QTest::qWaitFor([this] { return listedInMounts(); }, 10000);
    }
    ~SlowMount()
    {
        if (server_ <= 0)
            return;
        answer();
        // Unmounted first: the server ends when the kernel tells it the mount has gone.
        test::awaitProgram(test::startProgram({"fusermount3", "-u", "-z", path_}));
        ::kill(server_, SIGTERM);
        test::awaitProgram(server_);
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;

    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void hang() { ::kill(server_, SIGUSR1); }
    void answer() { ::kill(server_, SIGUSR2); }
    void forgetCalls() { std::ofstream(log_, std::ios::trunc); }
    /** The calls the file system logged since they were forgotten, a line each. */
    std::string calls() const { return textOf(log_); }

private:
    static std::string textOf(const std::string& path)
    {
        const std::vector<unsigned char> bytes = test::fileState(path).bytes;
        return {bytes.begin(), bytes.end()};
    }
    bool listedInMounts() const
    {
        return textOf("/proc/mounts").find(" " + path_ + " fuse") != std::string::npos;
    }

    std::string path_;
    std::string log_;
    pid_t server_ = -1;
    bool mounted_ = false;
};

TEST(HungRead, LetGoGivesItsRoomBackSoOtherPicturesStillCome)
{
    const test::ScratchFolder scratch;
    const std::string mirrored = scratch.file("mirrored");
    ::mkdir(mirrored.c_str(), 0700);
    test::writeJpeg(mirrored + "/hung.jpg", {.width = 40});
    SlowMount mount(mirrored, scratch.path());
    if (!mount.mounted())
        GTEST_SKIP() << "the FUSE file system could not be mounted here";
    ASSERT_TRUE(identityOf(mount.file("hung.jpg")).has_value());

    // Every room but one is held by pictures shown (the preview's, the picture window's).
    std::vector<std::unique_ptr<DecodeJob>> shown;
    for (int n = 1; n < PictureMemory::kPicturesHeld; ++n) {
        shown.push_back(std::make_unique<DecodeJob>(
            test::writeJpeg(scratch.file("shown-" + std::to_string(n) + ".jpg"), {.width = 32})));
        ASSERT_FALSE(shown.back()->result().pixels.isNull());
    }
    mount.forgetCalls();
    mount.hang();
    {
        // A step into the folder that hangs takes the last room, and its read is stuck there.
        const DecodeJob stuck(mount.file("hung.jpg"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mount.calls().empty(); }, 10000))
            << "the read never reached the storage";
    } // the user goes elsewhere, and the read is let go while still stuck
    const DecodeJob next(test::writeJpeg(scratch.file("next.jpg"), {.width = 56}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.isFinished(); }, 20000))
        << "the read let go on the hung storage kept the last room";
    mount.answer();
    EXPECT_EQ(next.result().pixels.width(), 56);
    EXPECT_TRUE(finishPictureWork());
}

#else

TEST(HungRead, LetGoGivesItsRoomBackSoOtherPicturesStillCome)
{
    GTEST_SKIP() << "built without the tests' FUSE file system";
}

#endif

} // namespace
} // namespace orvanta
