#include "desktop/ChooserRequest.h"

#include <cctype>
#include <cstdio>

#include "platform/PathRules.h"

namespace orvanta {

namespace {

// The value 0 to 15 of a hex digit in either case, or -1 for another byte. The cast matters
// because std::tolower is undefined for a negative char, which a byte from 0x80 up can be.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

/** Percent-decoded bytes; nothing when a "%" is not followed by two hex digits. */
std::optional<Path> percentDecoded(std::string_view text)
{
    Path bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Two digits make one byte: "%E9" gives 14 * 16 + 9 = 233, kept as that byte whatever the
        // encoding.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

// Only the text is folded, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::string anyCasePattern(std::string_view extension)
{
    std::string pattern = "*.";
    for (const char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::vector<std::string> jpegPatterns()
{
    return {anyCasePattern("jpg"), anyCasePattern("jpeg")};
}

std::vector<std::string> jpegContentTypes()
{
    return {"image/jpeg"};
}

std::string qtNameFilter()
{
    std::string filter = "JPEG Images (";
    const std::vector<std::string> patterns = jpegPatterns();
    for (std::size_t i = 0; i < patterns.size(); ++i)
        filter += (i ? " " : "") + patterns[i];
    return filter + ")";
}

ChooserRequest openRequest(const Path& lastChosen, std::string parentWindow, unsigned serial)
{
    ChooserRequest request;
    request.filterName = "JPEG Images";
    request.patterns = jpegPatterns();
    request.contentTypes = jpegContentTypes();
    if (!lastChosen.empty()) {
        // The request can name a folder only: the file's name cannot be offered again.
        if (Path folder = folderOf(lastChosen); !folder.empty())
            request.currentFolder = std::move(folder);
    }
    request.parentWindow = std::move(parentWindow);
    request.handleToken = "orvanta" + std::to_string(serial);
    return request;
}

std::string parentWindowHandle(std::string_view platformName, unsigned long long windowId)
{
    if (platformName != "xcb" || windowId == 0)
        return {};
    // The longest handle, "x11:" with 16 hex digits and the final NUL, takes 21 bytes.
    char handle[32];
    std::snprintf(handle, sizeof handle, "x11:%llx", windowId);
    return handle;
}

std::string requestObjectPath(std::string_view uniqueName, std::string_view token)
{
    // ":1.42" becomes "1_42", since neither a colon nor a dot may stand in a D-Bus object path.
    std::string sender(uniqueName.substr(uniqueName.starts_with(':') ? 1 : 0));
    for (char& c : sender) {
        if (c == '.')
            c = '_';
    }
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + std::string(token);
}

std::optional<Path> pathFromFileUri(std::string_view uri)
{
    if (!startsWithNoCase(uri, "file://"))
        return std::nullopt;
    std::string_view rest = uri.substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    // Another machine's file has no path here that jhead could read.
    if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost")))
        return std::nullopt;
    std::string_view path = rest.substr(slash);
    // A query or fragment is no part of a file's name; "?" and "#" in a name come encoded.
    path = path.substr(0, path.find_first_of("?#"));
    // Decoding comes after the cut, so "/a%23b.jpg" keeps its "#" as part of the name.
    std::optional<Path> bytes = percentDecoded(path);
    // An encoded NUL would end the path early in a C call, and "/" alone names no file.
    if (!bytes || *bytes == "/" || bytes->find('\0') != Path::npos)
        return std::nullopt;
    return bytes;
}

} // namespace orvanta
