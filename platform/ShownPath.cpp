/*
 * Turns display text back into the file system's bytes, one part between slashes at a time, from
 * left to right. Each lookup reads the folder as resolved so far, so a name recovered early in the
 * path serves the parts after it. A lookup lists a whole folder, so it is kept for parts that show
 * U+FFFD and do not exist as written.
 */
#include "platform/ShownPath.h"

#include <memory>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/DisplayText.h"
#include "platform/PathRules.h"

namespace orvanta {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

bool exists(const Path& path)
{
    struct stat status {};
    // lstat does not follow links, so a dangling link still counts as existing and keeps its name.
    return ::lstat(path.c_str(), &status) == 0;
}

/** The first name in `folder` that shows as `shownUtf8`; nothing when none does. */
std::optional<Path> nameShownAs(const Path& folder, std::string_view shownUtf8)
{
    const std::unique_ptr<DIR, DirectoryCloser> directory(
        ::opendir(folder.empty() ? "." : folder.c_str()));
    if (!directory)
        return std::nullopt;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        // Both sides are compared as shown, because the lost bytes cannot be worked out from
        // U+FFFD.
        if (displayText(name).toUtf8() == QByteArray(shownUtf8.data(),
                                                      static_cast<qsizetype>(shownUtf8.size())))
            return Path(name);
    }
    return std::nullopt;
}

} // namespace

Path pathShownAs(std::string_view shownUtf8)
{
    Path resolved;
    std::size_t start = 0;
    while (start <= shownUtf8.size()) {
        const std::size_t slash = shownUtf8.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? shownUtf8.size() : slash;
        const std::string_view part = shownUtf8.substr(start, end - start);
        Path candidate = resolved + std::string(part);
        // Only a part that could have lost bytes is looked up; it keeps its own name if it has it.
        if (part.find("\xEF\xBF\xBD") != std::string_view::npos && !exists(candidate)) {
            if (const std::optional<Path> name = nameShownAs(resolved, part))
                candidate = resolved + *name;
        }
        resolved = std::move(candidate);
        if (slash == std::string_view::npos)
            break;
        // For "/a" the empty first part leaves "/" here, so "a" belongs to the root; a relative
        // path starts with an empty folder, listed as ".".
        resolved += '/';
        start = slash + 1;
    }
    return resolved;
}

} // namespace orvanta
