#include "Landlock.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvanta::confine {

namespace {

// Debian 12's kernel headers stop at ABI 2; the rights added since are spelled out here.
constexpr std::uint64_t kExecute = 1ULL << 0;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kAbi1Rights = (1ULL << 13) - 1;
constexpr std::uint64_t kRefer = 1ULL << 13;    // ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14; // ABI 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15; // ABI 5
constexpr std::uint64_t kBindTcp = 1ULL << 0;   // ABI 4, network rights
constexpr std::uint64_t kConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0; // ABI 6, scopes
constexpr std::uint64_t kScopeSignal = 1ULL << 1;
constexpr unsigned kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

// The layout the kernel reads; a kernel that knows fewer fields is given a shorter size.
struct RulesetAttributes {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
    std::uint64_t scoped;
};

struct [[gnu::packed]] PathBeneath {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
};

long createRuleset(const RulesetAttributes* attributes, std::size_t size, unsigned flags)
{
    return ::syscall(SYS_landlock_create_ruleset, attributes, size, flags);
}

std::uint64_t fileRightsFor(int abi)
{
    std::uint64_t rights = kAbi1Rights;
    if (abi >= 2)
        rights |= kRefer;
    if (abi >= 3)
        rights |= kTruncate;
    if (abi >= 5)
        rights |= kIoctlDev;
    return rights;
}

/** The ELF interpreter `program` names (PT_INTERP), or "" when it names none or is no ELF. */
std::string interpreterOf(const std::string& program)
{
    const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string interpreter;
    Elf64_Ehdr header{};
    if (::pread(fd, &header, sizeof header, 0) == sizeof header &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr)) {
        for (unsigned n = 0; n < header.e_phnum; ++n) {
            Elf64_Phdr segment{};
            const off_t at = static_cast<off_t>(header.e_phoff + n * sizeof segment);
            if (::pread(fd, &segment, sizeof segment, at) != sizeof segment)
                break;
            if (segment.p_type != PT_INTERP || segment.p_filesz == 0 || segment.p_filesz > 4096)
                continue;
            std::vector<char> name(segment.p_filesz);
            if (::pread(fd, name.data(), name.size(), static_cast<off_t>(segment.p_offset)) ==
                static_cast<ssize_t>(name.size()))
                interpreter.assign(name.data(), ::strnlen(name.data(), name.size()));
            break;
        }
    }
    ::close(fd);
    return interpreter;
}

/**
 * Grants `rights` beneath `path`, or on `path` alone when `fileOnly` (which must then be a
 * regular file, so that a folder put in a picture's place opens nothing beneath it). A path that
 * is not there needs no rule.
 */
bool allow(int ruleset, const std::string& path, std::uint64_t rights, bool fileOnly = false)
{
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    if (ok && (!fileOnly || S_ISREG(status.st_mode))) {
        const PathBeneath rule{rights, fd};
        ok = ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

TimeZoneSources timeZoneSources(const char* tz, const char* tzdir)
{
    TimeZoneSources sources;
    // As the C library reads TZ: an optional ':' first; an absolute path is a file, anything
    // else a name looked up in TZDIR (or the system's folder) or a rule that reads no file.
    if (tz && *tz == ':')
        ++tz;
    if (tz && *tz == '/')
        sources.file = tz;
    if (tzdir && *tzdir != '\0')
        sources.folder = tzdir;
    return sources;
}

int landlockAbi()
{
    const long abi = createRuleset(nullptr, 0, kCreateRulesetVersion);
    return abi < 0 ? 0 : static_cast<int>(abi);
}

bool restrictFiles(int abi, const std::string& tool, const std::string& picture,
                   const TimeZoneSources& zone)
{
    if (abi <= 0)
        return true;
    RulesetAttributes attributes{fileRightsFor(abi), 0, 0};
    std::size_t size = sizeof attributes.handledAccessFs;
    if (abi >= 4) {
        attributes.handledAccessNet = kBindTcp | kConnectTcp;
        size = offsetof(RulesetAttributes, scoped);
    }
    if (abi >= 6) {
        attributes.scoped = kScopeAbstractUnix | kScopeSignal;
        size = sizeof attributes;
    }
    const long ruleset = createRuleset(&attributes, size, 0);
    if (ruleset < 0)
        return false;
    const int fd = static_cast<int>(ruleset);
    // What the dynamic loader and the C library read: the libraries and their cache, the local
    // time and the time-zone data ("File date" is local time).
    bool ok = true;
    for (const char* folder :
         {"/lib", "/lib64", "/usr/lib", "/usr/lib64", "/usr/local/lib", "/usr/share/zoneinfo"})
        ok = ok && allow(fd, folder, kReadFile);
    for (const char* file : {"/etc/ld.so.cache", "/etc/ld.so.preload", "/etc/localtime"})
        ok = ok && allow(fd, file, kReadFile);
    // The user's own zone; one the launcher cannot reach the tool could not read either, and
    // the time is then UTC, as it would be unconfined.
    if (!zone.file.empty())
        allow(fd, zone.file, kReadFile, true);
    if (!zone.folder.empty())
        allow(fd, zone.folder, kReadFile);
    const std::string interpreter = interpreterOf(tool);
    if (!interpreter.empty())
        ok = ok && allow(fd, interpreter, kReadFile | kExecute, true);
    ok = ok && allow(fd, tool, kReadFile | kExecute, true) && allow(fd, picture, kReadFile, true);
    ok = ok && ::syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    ::close(fd);
    return ok;
}

} // namespace orvanta::confine
