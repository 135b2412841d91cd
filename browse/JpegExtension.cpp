#include "browse/JpegExtension.h"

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
