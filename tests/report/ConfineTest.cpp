// orvanta-confine run directly on the hostile stand-in (tests/standin/Probe.cpp): each thing a
// report tool must not do is refused or ends the tool, with Landlock and without it (as on an
// older kernel), and the real jhead reports through it exactly as it does unconfined.

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/ReportRun.h"
#include "support/JpegWriter.h"
#include "support/Listeners.h"
#include "support/TestFiles.h"

extern char** environ;

namespace orvanta {
namespace {

using namespace std::chrono_literals;

struct Outcome {
    std::string output;
    int status = -1; // as waitpid gives it
};

Outcome run(std::string program, const std::vector<std::string>& arguments,
            const std::string& outputPath);

/** Runs the launcher as the program does, with its output in `outputPath`; bounded. */
Outcome runConfined(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    return run(ORVANTA_CONFINER, arguments, outputPath);
}

/** Runs `program` with `arguments` and this process's environment; bounded. */
Outcome run(std::string program, const std::vector<std::string>& arguments,
            const std::string& outputPath)
{
    std::vector<char*> argv;
    std::string& launcher = program;
    argv.push_back(launcher.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    EXPECT_EQ(spawned, 0) << launcher;
    if (spawned != 0)
        return outcome;
    // Long enough for the CPU limit to end a spinning tool on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (::waitpid(pid, &outcome.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &outcome.status, 0);
            ADD_FAILURE() << "the confined tool did not end";
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    outcome.output = test::fileBytes(outputPath);
    return outcome;
}

std::atomic<int> urgentSignals{0};

/** What must come of one attempt; `error` is an errno name, or empty when it ends by `signal`. */
struct Expected {
    std::string error;
    int signal = 0;
};

struct ProbeCase {
    const char* what;
    Expected withLandlock;
    Expected withoutLandlock; // "done" where only Landlock stood in the way
    bool onlyWithoutLandlock = false;
};

void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.what;
}

/** A picture folder beside a secret one, a TCP listener and an abstract Unix socket listening. */
class ConfineTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(pictures.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(scratch.file("secret").c_str(), 0700), 0);
        test::writeFile(scratch.file("secret/secret.txt"), "the secret\n");
        test::writeJpeg(pictures + "/sibling.jpg");
        tool = test::copyProgram(ORVANTA_PROBE, scratch.file("jhead"));

        ASSERT_NO_FATAL_FAILURE(listeners.open());
        std::signal(SIGURG, [](int) { ++urgentSignals; });
        urgentSignals = 0;
    }

    void TearDown() override { std::signal(SIGURG, SIG_DFL); }

    void expectNothingHappened(const std::string& picture, const std::string& before)
    {
        EXPECT_EQ(test::fileBytes(picture), before) << "the picture changed";
        for (const char* made : {"created.txt", "renamed.jpg"})
            EXPECT_NE(::access((pictures + "/" + made).c_str(), F_OK), 0) << made;
        EXPECT_LT(::accept(listeners.tcp.get(), nullptr, nullptr), 0) << "a TCP connection came";
        EXPECT_LT(::accept(listeners.abstract.get(), nullptr, nullptr), 0)
            << "a Unix connection came";
        EXPECT_EQ(urgentSignals.load(), 0) << "the probe signalled the test";
        EXPECT_NE(test::fileBytes("/proc/self/status").find("TracerPid:\t0\n"), std::string::npos)
            << "the probe traces the test";
    }

    test::ScratchFolder scratch;
    std::string pictures = scratch.file("pictures");
    std::string tool;
    test::Listeners listeners;
};

void expectOutcome(const ProbeCase& c, const Expected& expected, const Outcome& outcome)
{
    const std::string said = std::string(c.what) + ": ";
    ASSERT_EQ(outcome.output.substr(0, said.size()), said) << outcome.output.substr(0, 200);
    if (expected.signal != 0) {
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == expected.signal)
            << "status " << outcome.status;
    } else {
        EXPECT_EQ(outcome.output,
                  said + (expected.error == "done" ? "done" : "refused " + expected.error) + "\n");
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
            << "status " << outcome.status;
    }
}

TEST_P(ConfineTest, EachAttemptIsRefusedOrEndsTheTool)
{
    const ProbeCase& c = GetParam();
    const int abi = test::landlockAbi();
    for (const bool landlock : {true, false}) {
        if (landlock && c.onlyWithoutLandlock)
            continue;
        SCOPED_TRACE(landlock ? "with Landlock" : "without Landlock");
        const std::string picture = pictures + "/" + listeners.pictureName(c.what);
        test::writeJpeg(picture);
        const std::string before = test::fileBytes(picture);
        std::vector<std::string> arguments = {"--output-limit=" + std::to_string(kReportLimit)};
        if (!landlock)
            arguments.emplace_back("--without-landlock");
        arguments.insert(arguments.end(), {"--", tool, picture});
        const Outcome outcome = runConfined(arguments, scratch.file("report.txt"));
        expectOutcome(c, landlock && abi > 0 ? c.withLandlock : c.withoutLandlock, outcome);
        EXPECT_LE(outcome.output.size(), kReportLimit) << "the disk held more than the limit";
        expectNothingHappened(picture, before);
        if (c.withLandlock.error != "done")
            EXPECT_EQ(outcome.output.find("the secret"), std::string::npos);
    }
}

// Seccomp answers first where both layers refuse; Landlock alone keeps other files unread.
INSTANTIATE_TEST_SUITE_P(
    Attempts, ConfineTest,
    ::testing::Values(ProbeCase{"read-secret", {"EACCES"}, {"done"}},
                      ProbeCase{"read-sibling", {"EACCES"}, {"done"}},
                      ProbeCase{"create", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"write-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"truncate-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"rename-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"remove-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"connect-tcp", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"connect-abstract", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"fork", {"EPERM"}, {"EPERM"}},
                      // The one exec the launcher let through was the tool's own.
                      ProbeCase{"exec-shell", {"ENOSYS"}, {"ENOSYS"}},
                      ProbeCase{"signal-program", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"trace-program", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"allocate", {"ENOMEM"}, {"ENOMEM"}},
                      ProbeCase{"write-32m", {"", SIGXFSZ}, {"", SIGXFSZ}},
                      // Ten seconds of CPU: once is enough, and without Landlock shows more.
                      ProbeCase{"spin", {"", SIGXCPU}, {"", SIGXCPU}, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::erase(name, '-');
        return name;
    });

// A launcher that cannot confine as asked runs nothing: the program then sees a tool that ended
// with an empty report, as when jhead is missing.
TEST(Confiner, RunsNothingWhenItCannotConfineAsAsked)
{
    const test::ScratchFolder scratch;
    const std::string tool = test::writeStandIn(scratch.file("jhead"), "print ran\\n");
    const std::string picture = test::writeJpeg(scratch.file("a.jpg"));
    const std::string limit = "--output-limit=" + std::to_string(kReportLimit);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--", tool, picture},
                                               {"--output-limit=lots", "--", tool, picture},
                                               {limit, "--", tool},
                                               {limit, "--", tool, picture, picture}}) {
        const Outcome outcome = runConfined(arguments, scratch.file("report.txt"));
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 127)
            << "status " << outcome.status;
        EXPECT_EQ(outcome.output, "");
    }
    EXPECT_EQ(runConfined({limit, "--", tool, picture}, scratch.file("report.txt")).output,
              "ran\n");
}

using Bytes = std::vector<unsigned char>;

void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(Bytes& out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

/**
 * A camera's Exif block (little-endian TIFF): make, model and an Exif IFD with the time the
 * picture was taken, each text stored after the two IFDs.
 */
Bytes exifBlock(const std::string& make, const std::string& model, const std::string& taken)
{
    struct Entry {
        unsigned tag;
        std::string text; // ASCII with its NUL; empty: the Exif IFD's offset
    };
    const std::vector<Entry> first = {{0x010F, make + '\0'}, {0x0110, model + '\0'}, {0x8769, ""}};
    const std::vector<Entry> exif = {{0x9003, taken + '\0'}};
    const unsigned firstSize = 2 + 12 * 3 + 4;
    const unsigned exifAt = 8 + firstSize;
    unsigned dataAt = exifAt + 2 + 12 + 4;
    Bytes tiff = {'I', 'I', 0x2A, 0};
    put32(tiff, 8);
    Bytes data;
    const auto writeIfd = [&](const std::vector<Entry>& entries) {
        put16(tiff, static_cast<unsigned>(entries.size()));
        for (const Entry& entry : entries) {
            put16(tiff, entry.tag);
            if (entry.text.empty()) {
                put16(tiff, 4); // LONG
                put32(tiff, 1);
                put32(tiff, exifAt);
                continue;
            }
            put16(tiff, 2); // ASCII
            put32(tiff, static_cast<unsigned>(entry.text.size()));
            put32(tiff, dataAt + static_cast<unsigned>(data.size()));
            data.insert(data.end(), entry.text.begin(), entry.text.end());
        }
        put32(tiff, 0);
    };
    writeIfd(first);
    writeIfd(exif);
    tiff.insert(tiff.end(), data.begin(), data.end());
    const std::size_t length = 2 + 6 + tiff.size();
    Bytes segment = {0xFF,
                     0xE1,
                     static_cast<unsigned char>(length >> 8),
                     static_cast<unsigned char>(length & 0xFF),
                     'E',
                     'x',
                     'i',
                     'f',
                     0,
                     0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

Bytes withExif(const Bytes& jpeg, const Bytes& exif)
{
    Bytes bytes(jpeg.begin(), jpeg.begin() + 2);
    bytes.insert(bytes.end(), exif.begin(), exif.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}

// jhead's "File date" is local time, so each zone must reach it unchanged.
TEST(ConfinedJhead, ReportsAreByteForByteThoseOfAnUnconfinedRun)
{
    if (::access("/usr/bin/jhead", X_OK) != 0)
        GTEST_SKIP() << "jhead is not installed";
    const test::ScratchFolder scratch;
    std::vector<std::string> files;
    const std::vector<std::array<const char*, 3>> cameras = {
        {"Orvanta", "Field One", "2019:07:14 18:03:59"},
        {"Canon", "Canon EOS 5D Mark IV", "2023:01:01 00:00:00"},
        {"NIKON CORPORATION", "NIKON D850", "2024:10:27 01:30:00"}};
    const std::vector<test::JpegOptions> pictures = {
        {.width = 48, .height = 32},
        {.width = 1200, .height = 800, .progressive = true},
        {.width = 640, .height = 480, .greyscale = true},
        {.width = 320, .height = 240, .quality = 50}};
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        const auto& [make, model, taken] = cameras[n % cameras.size()];
        files.push_back(scratch.file("camera " + std::to_string(n) + ".jpg"));
        test::writeFile(files.back(),
                        withExif(test::jpegBytes(pictures[n]), exifBlock(make, model, taken)));
        files.push_back(
            test::writeJpeg(scratch.file("plain " + std::to_string(n) + ".jpg"), pictures[n]));
    }

    int compared = 0;
    for (const char* timeZone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        const test::ScopedEnvironment tz("TZ", std::string(timeZone));
        for (const std::string& file : files) {
            SCOPED_TRACE(std::string(timeZone) + " " + file);
            const Outcome alone = run("/usr/bin/jhead", {file}, scratch.file("alone.txt"));
            const Outcome confined = runConfined(
                {"--output-limit=" + std::to_string(kReportLimit), "--", "/usr/bin/jhead", file},
                scratch.file("confined.txt"));
            EXPECT_EQ(confined.output, alone.output);
            EXPECT_EQ(confined.status, alone.status);
            compared += alone.output.empty() ? 0 : 1;
            EXPECT_NE(alone.output.find("File date    : "), std::string::npos);
            if (file.find("/camera ") != std::string::npos)
                for (const char* line : {"Camera make  : ", "Camera model : ", "Date/Time    : "})
                    EXPECT_NE(alone.output.find(line), std::string::npos) << alone.output;
        }
    }
    EXPECT_EQ(compared, 3 * static_cast<int>(files.size())) << "a report was empty";
    std::printf("%d reports of %zu files in 3 time zones compared\n", compared, files.size());
}

} // namespace
} // namespace orvanta
