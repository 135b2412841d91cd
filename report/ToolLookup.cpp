#include "report/ToolLookup.h"

#include <cstdlib>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

bool isExecutableFile(const Path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

/** Empty when the program's own file cannot be read from /proc. */
Path programFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    const Path file(buffer, static_cast<std::size_t>(length));
    const auto slash = file.rfind('/');
    if (slash == Path::npos)
        return {};
    return slash == 0 ? Path("/") : file.substr(0, slash);
}

Path inFolder(std::string_view folder, std::string_view name) {
    Path path(folder.empty() ? "." : folder);
    if (path.back() != '/')
        path += '/';
    return path.append(name);
}

} // namespace

Path findTool(std::string_view name, const Path& programFolder, std::string_view searchPath) {
    if (!programFolder.empty()) {
        Path ownCopy = inFolder(programFolder, name);
        if (isExecutableFile(ownCopy))
            return ownCopy;
    }
    if (searchPath.empty())
        return {};
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = searchPath.find(':', start);
        Path candidate = inFolder(searchPath.substr(start, colon - start), name);
        if (isExecutableFile(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        start = colon + 1;
    }
}

Path findJhead() {
    const char* searchPath = std::getenv("PATH");
    return findTool("jhead", programFolder(), searchPath != nullptr ? searchPath : "");
}

} // namespace orvanta
