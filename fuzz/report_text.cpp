// jhead's report bytes as the text box gets them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QList>
#include <QString>

#include "platform/VisibleText.h"
#include "report/ReportText.h"

namespace {

/** A character that could break, reorder or hide a line; only '\n' and tab may stay. */
bool breaksOrHides(char32_t c)
{
    return c != U'\n' && c != U'\t' && orvanta::breaksReordersOrHides(c);
}

void check(std::string_view bytes, const QString& text)
{
    // Every line break is '\n' and nothing else can break, reorder or hide; a mark takes at most
    // four UTF-16 units a byte ("<U+0085>" for two bytes); nothing after the first NUL counts.
    for (const char32_t c : text.toUcs4())
        if (breaksOrHides(c))
            std::abort();
    if (static_cast<std::size_t>(text.size()) > 4 * bytes.substr(0, bytes.find('\0')).size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, orvanta::reportText(bytes));
    // The name on jhead's first line, as the program passes the file it ran jhead on.
    const std::string_view firstLine = bytes.substr(0, bytes.find('\n'));
    const std::string_view named = firstLine.substr(std::min<std::size_t>(15, firstLine.size()));
    check(bytes, orvanta::reportText(bytes, named));
    // The file's bytes as its second half, searched where jhead reads a JPEG file.
    check(bytes, orvanta::reportText(bytes, named, bytes.substr(bytes.size() / 2)));
    return 0;
}
