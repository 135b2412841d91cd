#pragma once

#include <string_view>

#include "platform/Path.h"

namespace orvanta {

/**
 * The folder part of a path: everything before the last "/", except that a "/" which starts
 * the path or follows another "/" is kept, so the root stays "/" ("/a.jpg" gives "/",
 * "//a.jpg" gives "//"). A path without "/" has an empty folder.
 */
Path folderOf(std::string_view path);

/** Everything after the last "/", or the whole path when it has none. */
std::string_view fileNameOf(std::string_view path);

/**
 * The folder and the name with exactly one "/" between them; a folder that already ends with
 * "/" gets none added, and an empty folder gives just the name.
 */
Path joinPath(std::string_view folder, std::string_view name);

} // namespace orvanta
