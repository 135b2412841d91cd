#pragma once

#include "platform/Path.h"

namespace orvanta {

/** The running program's full path, as the kernel reports it; empty if it cannot be read. */
Path programFile();

/** The folder holding the running program (folderOf(programFile())). */
Path programFolder();

} // namespace orvanta
