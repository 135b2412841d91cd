#include "platform/PathRules.h"

namespace orvanta {

Path folderOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // A slash that starts the path, or follows another one, belongs to the root ("/" or "//")
    // and must stay, or the folder would become a relative path.
    const bool keepsSlash = slash == 0 || path[slash - 1] == '/';
    return Path(path.substr(0, keepsSlash ? slash + 1 : slash));
}

std::string_view fileNameOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Path joinPath(std::string_view folder, std::string_view name)
{
    Path joined(folder);
    if (!folder.empty() && folder.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

} // namespace orvanta
