// orvanta-confine run directly on the hostile stand-in (tests/standin/Probe.cpp): each thing a
// report tool must not do is refused or ends the tool, at every Landlock ABI the launcher can
// be made to use and without Landlock (as on an older kernel), and the real jhead reports
// through it exactly as it does unconfined, in the user's own time zone too.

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

#include "platform/Dumpability.h"
#include "report/ReportRun.h"
#include "support/ConfinedRun.h"
#include "support/JpegWriter.h"
#include "support/Listeners.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

using test::Outcome;
using test::run;
using test::runConfined;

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
        // The user's own zone file beside the secret, and a zone folder of theirs: the tool may
        // read that file and that folder, and nothing else there.
        test::writeFile(scratch.file("secret/Zone"), "TZif");
        ASSERT_EQ(::mkdir(scratch.file("zones").c_str(), 0700), 0);
        zoneFile.emplace("TZ", ":" + scratch.file("secret/Zone"));
        zoneFolder.emplace("TZDIR", scratch.file("zones"));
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
    std::optional<test::ScopedEnvironment> zoneFile;
    std::optional<test::ScopedEnvironment> zoneFolder;
    // As the program is from its start.
    const NotDumpable notDumpable;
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
    for (const int abi : test::simulatedLandlockAbis()) {
        if (abi > 0 && c.onlyWithoutLandlock)
            continue;
        SCOPED_TRACE("Landlock ABI " + std::to_string(abi));
        const std::string picture = pictures + "/" + listeners.pictureName(c.what);
        test::writeJpeg(picture);
        const std::string before = test::fileBytes(picture);
        const Outcome outcome =
            runConfined({"--output-limit=" + std::to_string(kReportLimit),
                         test::landlockAbiOption(abi), "--", tool, picture},
                        scratch.file("report.txt"));
        expectOutcome(c, abi > 0 ? c.withLandlock : c.withoutLandlock, outcome);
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
                      // The kernel sends a lease's break signal, which no rule on kill sees;
                      // Landlock scopes it only from ABI 6.
                      ProbeCase{"lease-signal-program", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"signal-owner", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"async-io", {"EPERM"}, {"EPERM"}},
                      // Each would hold up another program opening or locking the picture.
                      ProbeCase{"lease-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"lock-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"ofd-lock-picture", {"EPERM"}, {"EPERM"}},
                      ProbeCase{"open-folder", {"EPERM"}, {"EPERM"}},
                      // Without Landlock the program is closed by not being dumpable (and,
                      // started by root, by the tool having no capabilities).
                      ProbeCase{"read-program-memory", {"EACCES"}, {"EACCES"}},
                      ProbeCase{"read-program-environment", {"EACCES"}, {"EACCES"}},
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
// with an empty report, as when jhead is missing, and the launcher's line says why.
TEST(Confiner, RunsNothingWhenItCannotConfineAsAsked)
{
    const test::ScratchFolder scratch;
    const std::string tool = test::writeStandIn(scratch.file("jhead"), "print ran\\n");
    const std::string picture = test::writeJpeg(scratch.file("a.jpg"));
    const std::string limit = "--output-limit=" + std::to_string(kReportLimit);
    const std::string usage = "orvanta-confine: usage: ";
    // Not this process: as if the program had ended before the launcher asked to die with it.
    const std::string notTheParent = "--parent=" + std::to_string(::getpid() == 1 ? 2 : 1);
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"--", tool, picture}, usage},
        {{"--output-limit=lots", "--", tool, picture}, usage},
        {{limit, "--", tool}, usage},
        {{limit, "--", tool, picture, picture}, usage},
        {{limit, "--landlock-abi=-1", "--", tool, picture}, usage},
        {{limit, "--parent=me", "--", tool, picture}, usage},
        {{limit, notTheParent, "--", tool, picture},
         "orvanta-confine: the program that started it has ended\n"},
        {{limit, "--", scratch.file("missing"), picture},
         "orvanta-confine: cannot execute the tool: No such file or directory\n"}};
    for (const auto& [arguments, said] : refusals) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome =
            runConfined(arguments, scratch.file("report.txt"), scratch.file("errors.txt"));
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 127)
            << "status " << outcome.status;
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors.substr(0, said.size()), said);
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1)
            << outcome.errors;
    }
    const std::string parent = "--parent=" + std::to_string(::getpid());
    EXPECT_EQ(runConfined({limit, parent, "--", tool, picture}, scratch.file("report.txt")).output,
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

    // The user's own zone, outside the system's zone folder: named by its path, with or
    // without the ':', or by its name in a zone folder of their own (TZDIR).
    const std::string zones = scratch.file("zones");
    ASSERT_EQ(::mkdir(zones.c_str(), 0700), 0);
    test::writeFile(zones + "/Kathmandu", test::fileBytes("/usr/share/zoneinfo/Asia/Kathmandu"));
    struct TimeZone {
        std::string tz;
        std::optional<std::string> tzdir;
    };
    const std::vector<TimeZone> timeZones = {{"UTC", {}},
                                             {"America/New_York", {}},
                                             {"Asia/Kolkata", {}},
                                             {":" + zones + "/Kathmandu", {}},
                                             {zones + "/Kathmandu", {}},
                                             {"Kathmandu", zones}};
    int compared = 0;
    std::vector<std::string> lastFilesReports;
    for (const auto& [timeZone, zoneFolder] : timeZones) {
        const test::ScopedEnvironment tz("TZ", timeZone);
        const test::ScopedEnvironment tzdir("TZDIR", zoneFolder);
        for (const std::string& file : files) {
            SCOPED_TRACE(timeZone + " " + file);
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
        lastFilesReports.push_back(test::fileBytes(scratch.file("confined.txt")));
    }
    EXPECT_EQ(compared, static_cast<int>(timeZones.size() * files.size())) << "a report was empty";
    // Kathmandu is 5:45 ahead of UTC all year: a report in UTC would have passed as well.
    EXPECT_NE(lastFilesReports[3], lastFilesReports[0]);
    for (std::size_t n = 4; n < timeZones.size(); ++n)
        EXPECT_EQ(lastFilesReports[n], lastFilesReports[3]) << timeZones[n].tz;
    std::printf("%d reports of %zu files in %zu time zones compared\n", compared, files.size(),
                timeZones.size());
}

} // namespace
} // namespace orvanta
