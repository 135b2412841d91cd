#include "platform/PrivateFolder.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Failure.h"

namespace orvanta {

namespace {

std::vector<Path> defaultBases()
{
    std::vector<Path> bases;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            bases.emplace_back(value);
    }
    bases.emplace_back("/tmp");
    return bases;
}

/** An empty path when the folder cannot be made under `base`. */
Path makeFolderUnder(const Path& base)
{
    Path name = base + "/orvanta-XXXXXX";
    // mkdtemp creates the folder with mode 0700 whatever the umask allows beyond that.
    if (::mkdtemp(name.data()) == nullptr)
        return {};
    return name;
}

void removeEntries(const Path& folder)
{
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    // fdopendir takes over folderFd; closedir closes it.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(folderFd), &::closedir);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A tool may have left a folder in place of its report; an empty one goes too.
        if (::unlinkat(folderFd, entry->d_name, 0) != 0)
            ::unlinkat(folderFd, entry->d_name, AT_REMOVEDIR);
    }
}

} // namespace

PrivateFolder::PrivateFolder()
    : PrivateFolder(defaultBases())
{
}

PrivateFolder::PrivateFolder(const std::vector<Path>& candidates)
{
    for (const Path& base : candidates) {
        if (base.empty())
            continue;
        path_ = makeFolderUnder(base);
        if (!path_.empty())
            return;
    }
    throw Failure("Cannot create a private folder for jhead reports; no reports can be shown");
}

PrivateFolder::~PrivateFolder()
{
    removeEntries(path_);
    ::rmdir(path_.c_str());
}

} // namespace orvanta
