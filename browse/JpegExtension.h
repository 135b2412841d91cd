#pragma once

#include <string_view>

namespace orvanta {

/**
 * Whether the name's extension (from its last "." to the end) is ".jpg" or ".jpeg", ignoring
 * the case of A-Z only. A name that is nothing but ".jpg" counts.
 */
bool hasJpegExtension(std::string_view name);

} // namespace orvanta
