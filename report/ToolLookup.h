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

/**
 * orvanta-confine, the launcher that runs the tool confined: where the install puts it relative
 * to the program's bin folder, else where the build tree puts it relative to its top; the first
 * that is an executable regular file, else an empty Path. Never looked up on PATH.
 */
Path findConfiner();

} // namespace orvanta
