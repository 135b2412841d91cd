#pragma once

#include <string_view>

#include "platform/Path.h"

namespace orvanta {

/**
 * Where the tool `name` is: programFolder + "/" + name when that is an executable regular file;
 * else the first "<dir>/name" over the ':'-separated searchPath that is one (an empty element
 * means ".", as POSIX says; an empty searchPath has no elements); else an empty Path.
 */
Path findTool(std::string_view name, const Path& programFolder, std::string_view searchPath);

/** findTool("jhead", the folder of this program's file, $PATH or ""). */
Path findJhead();

} // namespace orvanta
