/*
 * Finds programs to start by joining folders and names and taking the first result that is an
 * executable regular file. An empty Path means that nothing was found.
 */
#include "report/ToolLookup.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProgramFile.h"

namespace orvanta {

namespace {

bool isExecutableFile(const Path& path)
{
    // stat() follows symbolic links, so a link to an executable file counts; the regular file
    // check keeps out folders, which can pass X_OK too.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

Path inFolder(std::string_view folder, std::string_view name)
{
    Path path(folder.empty() ? "." : folder);
    if (path.back() != '/')
        path += '/';
    return path.append(name);
}

} // namespace

Path findTool(std::string_view name, const Path& programFolder, std::string_view searchPath)
{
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
        // For "/a::/b" the folders tried are "/a", "." and "/b". In the last element colon is
        // npos, and substr() cuts the huge length down to what is left.
        Path candidate = inFolder(searchPath.substr(start, colon - start), name);
        if (isExecutableFile(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        start = colon + 1;
    }
}

Path findJhead()
{
    const char* searchPath = std::getenv("PATH");
    return findTool("jhead", programFolder(), searchPath != nullptr ? searchPath : "");
}

Path findConfiner()
{
    const Path folder = programFolder();
    if (folder.empty())
        return {};
    for (const char* relative : {ORVANTA_CONFINER_FROM_BIN, ORVANTA_CONFINER_FROM_TOP}) {
        Path candidate = inFolder(folder, relative);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace orvanta
