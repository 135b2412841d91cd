#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace orvanta {

/**
 * Which of `lines` (none holding an LF) the bytes of `file` hold right after an LF: for each
 * line, whether "\n" + line occurs in `file`. One walk over the file, however many lines: each
 * of its bytes is looked at once, with at most a search among the lines, whatever the file and
 * the lines hold.
 */
std::vector<bool> linesAfterLineEnds(std::string_view file, std::span<const std::string_view> lines);

} // namespace orvanta
