#pragma once

#include <string_view>

#include <QString>

namespace orvanta {

/** Bytes from the file system or a tool, for display only; invalid UTF-8 shows as U+FFFD. */
inline QString displayText(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace orvanta
