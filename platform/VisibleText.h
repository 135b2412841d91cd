#pragma once

#include <string_view>

#include <QString>

namespace orvanta {

/** Whether a tab stays a tab (jhead's report lines) or shows as a mark (a file name). */
enum class Tabs { Kept, Marked };

/**
 * Bytes from a file or a tool as text that can neither break, reorder nor hide what is shown
 * around it. Invalid UTF-8 shows as U+FFFD. Every C0 control (LF and CR included) shows as its
 * Control Picture (U+2400 + byte, "␍" for CR), DEL as "␡"; every other control, format,
 * line-separator or paragraph-separator character (C1 such as U+0085, U+2028, U+2029, the bidi
 * controls U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, the zero-width U+200B to
 * U+200D, U+2060, U+FEFF) shows as "<U+XXXX>". A tab is kept only when `tabs` says so.
 */
QString visibleText(std::string_view bytes, Tabs tabs = Tabs::Marked);

/** Whether a character could break, reorder or hide what is shown around it: the ones that
 *  visibleText shows as "<U+XXXX>" or as a Control Picture. */
bool breaksReordersOrHides(char32_t c);

} // namespace orvanta
