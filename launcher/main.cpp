// orvanta-confine: runs the report tool on one picture with no more rights than a report needs.
// The program starts this instead of the tool; it confines itself, then executes the tool, so
// the confinement is in place before any of the tool's code runs and lasts until it ends.
//
//     orvanta-confine --output-limit=BYTES [--parent=PID] [--landlock-abi=N] [--] TOOL PICTURE
//
// Standard output is the report. The tool's standard error is /dev/null; the launcher's own
// goes where it was given. Whatever cannot be confined as asked ends here with 127 and a line
// on the launcher's standard error, without running the tool. The tool is killed when the
// launcher's parent ends: --parent names the process that must still be the parent once that
// is set up (the program passes its own id), else the parent at start.
//
// With ORVANTA_CONFINE_LOG=1 in the environment, every call the filter refuses is named, one
// line each on the launcher's standard error ("orvanta-confine: refused fcntl(0x3, 0x400,
// 0x1)"), and refused as it is otherwise: for a user or packager whose reports come out empty
// or wrong. The program passes its environment on, so it works from the program as well.
//
// --landlock-abi=N is for the tests of an older kernel: it uses at most ABI N (0: none), so it
// can only take rights away; the program never passes it.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Landlock.h"
#include "NamedRefusals.h"
#include "SyscallFilter.h"

namespace {

constexpr int kNotRun = 127;
constexpr rlim_t kAddressSpace = 512ULL << 20;
constexpr rlim_t kCpuSeconds = 10;
constexpr rlim_t kOpenFiles = 64;
constexpr const char* kUsage = "usage: orvanta-confine --output-limit=BYTES [--parent=PID] "
                               "[--landlock-abi=N] [--] TOOL PICTURE";

/** Where the launcher's own lines go: its standard error, kept apart from the tool's. */
int logChannel = STDERR_FILENO;

struct Request {
    std::string tool;
    std::string picture;
    rlim_t outputLimit = 0;
    pid_t parent = 0; // 0: the parent at start
    int landlockAbiAtMost = INT_MAX;
};

[[noreturn]] void refuse(const char* what)
{
    ::dprintf(logChannel, "orvanta-confine: %s%s%s\n", what, errno ? ": " : "",
              errno ? std::strerror(errno) : "");
    std::_Exit(kNotRun);
}

/** The decimal number after `prefix` in `argument`, or -1 when it is not one. */
long long numberAfter(std::string_view prefix, const char* argument)
{
    const char* digits = argument + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(digits, &end, 10);
    return end == digits || *end != '\0' || errno != 0 || number < 0 ? -1 : number;
}

Request parse(int argc, char** argv)
{
    Request request;
    std::vector<std::string> operands;
    bool options = true;
    bool usable = true;
    for (int n = 1; n < argc; ++n) {
        const std::string_view argument = argv[n];
        if (options && argument == "--") {
            options = false;
        } else if (options && argument.starts_with("--output-limit=")) {
            const long long limit = numberAfter("--output-limit=", argv[n]);
            request.outputLimit = limit > 0 ? static_cast<rlim_t>(limit) : 0;
        } else if (options && argument.starts_with("--parent=")) {
            const long long parent = numberAfter("--parent=", argv[n]);
            usable = usable && parent > 0 && parent <= INT_MAX;
            request.parent = static_cast<pid_t>(parent);
        } else if (options && argument.starts_with("--landlock-abi=")) {
            const long long abi = numberAfter("--landlock-abi=", argv[n]);
            usable = usable && abi >= 0 && abi <= INT_MAX;
            request.landlockAbiAtMost = static_cast<int>(abi);
        } else {
            options = false;
            operands.emplace_back(argument);
        }
    }
    errno = 0;
    if (!usable || operands.size() != 2 || request.outputLimit == 0)
        refuse(kUsage);
    request.tool = operands[0];
    request.picture = operands[1];
    return request;
}

/**
 * The launcher's lines go on to where its standard error went, closed on exec; the tool's
 * standard error is /dev/null, so nothing it writes can pass for the launcher's.
 */
void keepLogApart()
{
    logChannel = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDERR_FILENO) != STDERR_FILENO)
        refuse("cannot open /dev/null");
    ::close(null);
}

/**
 * The kernel kills this process, and so the tool, when its parent ends, whatever ends it. A
 * parent that ended before that was set up has left this process to another parent already.
 */
void dieWithParent(pid_t parent)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        refuse("cannot set the parent-death signal");
    if (::getppid() != parent) {
        errno = 0;
        refuse("the program that started it has ended");
    }
}

/** Started by root, the tool must still not pass over permissions or trace anyone. */
void dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        refuse("cannot drop capabilities");
}

void limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value{soft, hard};
    if (::setrlimit(resource, &value) != 0)
        refuse("cannot set a limit");
}

void setLimits(rlim_t outputLimit)
{
    limit(RLIMIT_AS, kAddressSpace, kAddressSpace);
    // SIGXCPU first, which ends a tool that does not catch it; SIGKILL a second later.
    limit(RLIMIT_CPU, kCpuSeconds, kCpuSeconds + 1);
    // A larger report is refused anyway, so the disk never holds more than this.
    limit(RLIMIT_FSIZE, outputLimit, outputLimit);
    limit(RLIMIT_NOFILE, kOpenFiles, kOpenFiles);
    limit(RLIMIT_CORE, 0, 0);
}

bool namingRefusals()
{
    const char* log = std::getenv("ORVANTA_CONFINE_LOG");
    return log && std::string_view(log) == "1";
}

/**
 * Splits off the keeper that names refused calls: this process goes on as the keeper, and the
 * child, which dies with it, returns to become the tool. Returns the child's end of the socket
 * the gate hands the listener over.
 */
int startKeeper()
{
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        refuse("cannot start the keeper");
    const pid_t keeper = ::getpid();
    const pid_t tool = ::fork();
    if (tool < 0)
        refuse("cannot start the keeper");
    if (tool > 0) {
        ::close(channel[1]);
        orvanta::confine::keepNamingRefusals(tool, channel[0], logChannel);
    }
    ::close(channel[0]);
    dieWithParent(keeper);
    return channel[1];
}

/** TZ and TZDIR alone: "File date" is local time; nothing else of the user's is the tool's. */
std::vector<std::string> toolEnvironment()
{
    std::vector<std::string> environment;
    for (const char* name : {"TZ", "TZDIR"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

} // namespace

int main(int argc, char** argv)
{
    const pid_t parentAtStart = ::getppid();
    const Request request = parse(argc, argv);
    // Only the picture argument and standard input, output and error reach the tool.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    keepLogApart();
    dieWithParent(request.parent > 0 ? request.parent : parentAtStart);
    dropCapabilities();
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        refuse("cannot drop new privileges");
    setLimits(request.outputLimit);

    const bool nameRefusals = namingRefusals();
    const int gate = orvanta::confine::startExecGate(nameRefusals ? startKeeper() : -1);
    if (gate < 0)
        refuse("cannot start the exec gate");

    const int abi = std::min(orvanta::confine::landlockAbi(), request.landlockAbiAtMost);
    const auto zone = orvanta::confine::timeZoneSources(std::getenv("TZ"), std::getenv("TZDIR"));
    if (!orvanta::confine::restrictFiles(abi, request.tool, request.picture, zone))
        refuse("cannot restrict file access");

    std::vector<std::string> environmentStrings = toolEnvironment();
    std::vector<char*> environment;
    for (std::string& entry : environmentStrings)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::string tool = request.tool;
    std::string picture = request.picture;
    char* arguments[] = {tool.data(), picture.data(), nullptr};

    if (!orvanta::confine::loadSyscallFilter(gate, nameRefusals))
        refuse("cannot load the system call filter");
    ::execve(tool.c_str(), arguments, environment.data());
    refuse("cannot execute the tool");
}
