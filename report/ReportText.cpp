#include "report/ReportText.h"

#include <string>

namespace orvanta {

namespace {

/** Line breaks become single LF bytes before decoding: CR and LF are ASCII, so no multi-byte
    sequence can claim them, and the decoder sees each invalid byte where it was. */
std::string withLineFeeds(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
            continue;
        }
        text += '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    return text;
}

} // namespace

QString reportText(std::string_view bytes)
{
    const std::string text = withLineFeeds(bytes.substr(0, bytes.find('\0')));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace orvanta
