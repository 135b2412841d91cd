#pragma once

#include "platform/Path.h"

namespace orvanta {

/**
 * The JPEG files of a folder (see hasJpegExtension), each as joinPath(folder, name), in the
 * order the file system yields them, hidden files included. Anything that is a directory, or a
 * symbolic link to one, is left out. Names are taken as bytes, so names that are not UTF-8 are
 * listed too. A folder that cannot be opened gives an empty list; a read error part-way keeps
 * the entries read before it.
 */
Paths listJpegFiles(const Path& folder);

} // namespace orvanta
