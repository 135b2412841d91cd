// jhead's report bytes as the text box gets them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QString>

#include "report/ReportText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = orvanta::reportText(bytes);
    // Every line break is '\n'; each byte gives at most one UTF-16 unit (a four-byte sequence
    // gives two); nothing after the first NUL counts.
    if (text.contains(QLatin1Char('\r')) || text.contains(QChar(0)))
        std::abort();
    if (static_cast<std::size_t>(text.size()) > bytes.substr(0, bytes.find('\0')).size())
        std::abort();
    return 0;
}
