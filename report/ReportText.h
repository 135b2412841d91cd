#pragma once

#include <cstddef>
#include <string_view>

#include <QString>

namespace orvanta {

/** Bytes of report the text box takes. */
inline constexpr std::size_t kMemoCapacity = 4 * 1024 * 1024;

/**
 * The report's bytes as the text box's text: it stops at the first NUL byte; CR LF is one line
 * break, every other CR and every other LF one of its own (so LF CR is two), each becoming '\n';
 * the rest is UTF-8, where invalid bytes become U+FFFD.
 */
QString reportText(std::string_view bytes);

} // namespace orvanta
