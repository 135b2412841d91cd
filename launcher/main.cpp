// orvanta-confine: runs the report tool on one picture with no more rights than a report needs.
// The program starts this instead of the tool; it confines itself, then executes the tool, so
// the confinement is in place before any of the tool's code runs and lasts until it ends.
//
//     orvanta-confine --output-limit=BYTES [--without-landlock] [--] TOOL PICTURE
//
// Standard output is the report. Whatever cannot be confined as asked ends here with 127 and
// a line on standard error, without running the tool. --without-landlock is for the tests of
// an older kernel: it can only take a layer away, and the program never passes it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Landlock.h"
#include "SyscallFilter.h"

namespace {

constexpr int kNotRun = 127;
constexpr rlim_t kAddressSpace = 512ULL << 20;
constexpr rlim_t kCpuSeconds = 10;
constexpr rlim_t kOpenFiles = 64;

struct Request {
    std::string tool;
    std::string picture;
    rlim_t outputLimit = 0;
    bool landlock = true;
};

[[noreturn]] void refuse(const char* what)
{
    std::fprintf(stderr, "orvanta-confine: %s%s%s\n", what, errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    std::_Exit(kNotRun);
}

Request parse(int argc, char** argv)
{
    Request request;
    std::vector<std::string> operands;
    bool options = true;
    for (int n = 1; n < argc; ++n) {
        const std::string_view argument = argv[n];
        constexpr std::string_view limitOption = "--output-limit=";
        if (options && argument == "--") {
            options = false;
        } else if (options && argument.starts_with(limitOption)) {
            char* end = nullptr;
            const char* digits = argv[n] + limitOption.size();
            request.outputLimit = std::strtoull(digits, &end, 10);
            if (end == digits || *end != '\0')
                request.outputLimit = 0;
        } else if (options && argument == "--without-landlock") {
            request.landlock = false;
        } else {
            options = false;
            operands.emplace_back(argument);
        }
    }
    errno = 0;
    if (operands.size() != 2 || request.outputLimit == 0)
        refuse("usage: orvanta-confine --output-limit=BYTES [--without-landlock] [--] TOOL "
               "PICTURE");
    request.tool = operands[0];
    request.picture = operands[1];
    return request;
}

void limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value{soft, hard};
    if (::setrlimit(resource, &value) != 0)
        refuse("cannot set a limit");
}

} // namespace

int main(int argc, char** argv)
{
    const Request request = parse(argc, argv);
    // Only the picture argument and standard input, output and error reach the tool.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        refuse("cannot drop new privileges");
    const int gate = orvanta::confine::startExecGate();
    if (gate < 0)
        refuse("cannot start the exec gate");

    limit(RLIMIT_AS, kAddressSpace, kAddressSpace);
    // SIGXCPU first, which ends a tool that does not catch it; SIGKILL a second later.
    limit(RLIMIT_CPU, kCpuSeconds, kCpuSeconds + 1);
    // A larger report is refused anyway, so the disk never holds more than this.
    limit(RLIMIT_FSIZE, request.outputLimit, request.outputLimit);
    limit(RLIMIT_NOFILE, kOpenFiles, kOpenFiles);
    limit(RLIMIT_CORE, 0, 0);

    const int abi = request.landlock ? orvanta::confine::landlockAbi() : 0;
    if (!orvanta::confine::restrictFiles(abi, request.tool, request.picture))
        refuse("cannot restrict file access");

    // TZ alone: "File date" is local time; nothing else of the user's environment is the tool's.
    std::string timeZone;
    std::vector<char*> environment;
    if (const char* tz = std::getenv("TZ")) {
        timeZone = std::string("TZ=") + tz;
        environment.push_back(timeZone.data());
    }
    environment.push_back(nullptr);
    std::string tool = request.tool;
    std::string picture = request.picture;
    char* arguments[] = {tool.data(), picture.data(), nullptr};

    if (!orvanta::confine::loadSyscallFilter(gate))
        refuse("cannot load the system call filter");
    ::execve(tool.c_str(), arguments, environment.data());
    refuse("cannot execute the tool");
}
