#pragma once

#include <string_view>

namespace orvanta {

/**
 * Whether two byte strings are equal when letter case is ignored, beyond ASCII too ("É" equals
 * "é"). Valid UTF-8 is compared code point by code point after Unicode simple case folding,
 * which does not depend on the locale. A byte that is not part of valid UTF-8 only equals the
 * same byte, so two different names that are not UTF-8 never compare equal.
 */
bool sameIgnoringCase(std::string_view a, std::string_view b);

} // namespace orvanta
