#include "browse/FolderListing.h"

#include <memory>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

#include "browse/JpegExtension.h"
#include "platform/PathRules.h"

namespace orvanta {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using OpenDirectory = std::unique_ptr<DIR, DirectoryCloser>;

bool isDotOrDotDot(std::string_view name)
{
    return name == "." || name == "..";
}

bool isDirectory(const Path& folder, const dirent& entry)
{
    // Some file systems do not fill in d_type, and for a link it names the link itself; stat()
    // follows the link, so a link to a directory counts as one and a dangling link does not.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return entry.d_type == DT_DIR;
    struct stat status {};
    if (::stat(joinPath(folder, entry.d_name).c_str(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode);
}

} // namespace

Paths listJpegFiles(const Path& folder)
{
    Paths files;
    if (folder.empty())
        return files;
    const OpenDirectory directory(::opendir(folder.c_str()));
    if (!directory)
        return files;
    // Deliberately not QDir: it drops names that are not valid UTF-8, and it sorts.
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (isDotOrDotDot(name) || !hasJpegExtension(name) || isDirectory(folder, *entry))
            continue;
        files.push_back(joinPath(folder, name));
    }
    // readdir() gives NULL both at the end and on an error; either way what was read stands.
    return files;
}

} // namespace orvanta
