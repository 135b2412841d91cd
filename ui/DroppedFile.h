#pragma once

#include <optional>

#include "platform/Path.h"

class QMimeData;

namespace orvanta {

/** The first local file among dropped data's URLs, as the file system's bytes. */
std::optional<Path> firstDroppedFile(const QMimeData* data);

} // namespace orvanta
