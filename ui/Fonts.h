#pragma once

#include <QFont>

namespace orvanta {

/** The window's font: a sans-serif 11 pixels high, for the Open button and the file name. */
QFont formFont();
/** The report's font: a fixed-pitch face 13 pixels high, so jhead's columns line up. */
QFont reportFont();

} // namespace orvanta
