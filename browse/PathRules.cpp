#include "browse/PathRules.h"

#include <algorithm>

namespace orvanta {

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsAsciiLower(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return asciiLower(a) == b; });
}

} // namespace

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

bool hasJpegExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // Only A-Z are folded: the name is bytes in no known encoding, and no other byte may turn
    // into a letter of ".jpg".
    const std::string_view extension = name.substr(dot);
    return equalsAsciiLower(extension, ".jpg") || equalsAsciiLower(extension, ".jpeg");
}

} // namespace orvanta
