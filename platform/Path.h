#pragma once

#include <string>
#include <vector>

namespace orvanta {

/** A path as the file system's bytes; not necessarily valid UTF-8. */
using Path = std::string;
using Paths = std::vector<Path>;

} // namespace orvanta
