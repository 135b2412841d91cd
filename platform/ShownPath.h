#pragma once

#include <string_view>

#include "platform/Path.h"

namespace orvanta {

/**
 * The path whose display text (displayText) is `shownUtf8`, as the file system's bytes. A dialog
 * that works in display text returns a name that is not UTF-8 with U+FFFD in place of each
 * stray byte; each such part of the path is looked up in its folder among the names that show
 * the same, the first in the listing's order winning. Parts that exist as shown, and parts that
 * do not exist at all (a path typed by hand), stay as shown. May wait on storage: call it off
 * the window's thread.
 */
Path pathShownAs(std::string_view shownUtf8);

} // namespace orvanta
