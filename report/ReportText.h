#pragma once

#include <cstddef>
#include <string_view>

#include <QString>

namespace orvanta {

/** Bytes of report the text box takes. */
inline constexpr std::size_t kMemoCapacity = 4 * 1024 * 1024;

/** What starts a line that a value ran on to, where it could pass for a line of jhead's: "↳". */
inline constexpr char16_t kContinuationMark = u'\u21b3';

/**
 * The report's bytes as the text box's text. It stops at the first NUL byte. Line ends are LF
 * and CR LF, each becoming '\n'; within a line, whatever could break, reorder or hide text shows
 * as a mark (visibleText with tabs kept), so a lone CR shows as "␍" and U+2028 as "<U+2028>".
 *
 * A report whose first line starts "File name    : " is read as jhead writes one: its fields
 * in jhead's order (only "Comment" repeats), then the IPTC heading and IPTC lines, then one
 * empty last line; a field or heading that shows twice is none of jhead's in either copy, and
 * neither is a line that `file` (the file's bytes, where known) holds right after an LF in the
 * part jhead reads, up to the first scan. Any other line is a value that ran onto a new line:
 * it starts with "↳ " ("↳" alone when empty), so that it cannot pass for a line of jhead's
 * (docs/architecture.md tells why). When that first line names `shownFile` (whose bytes jhead
 * prints raw), it shows the name as the label does, its line breaks as marks.
 */
QString reportText(std::string_view bytes, std::string_view shownFile = {},
                   std::string_view file = {});

} // namespace orvanta
