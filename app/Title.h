#pragma once

#include <string_view>

#include <QString>

namespace orvanta {

/**
 * The application title, from the program file's path: the name without its folder, cut
 * before its first ".", the first character upper case and the rest lower case
 * ("/usr/bin/orvanta" and "ORVANTA.EXE" both give "Orvanta").
 */
QString titleFromProgramFile(std::string_view programFile);

} // namespace orvanta
