#pragma once

#include <vector>

#include "platform/Path.h"

namespace orvanta {

/** A folder only this user can enter, removed with its contents on destruction. */
class PrivateFolder {
public:
    /**
     * Makes "<base>/orvanta-XXXXXX" with mode 0700 (mkdtemp), trying in order
     * $XDG_RUNTIME_DIR, $TMPDIR, /tmp (skipping unset or empty ones). Throws
     * Failure("Cannot create a private folder for jhead reports; no reports can be shown")
     * when none works.
     */
    PrivateFolder();
    /** As above, trying the given base folders in order. */
    explicit PrivateFolder(const std::vector<Path>& candidates);
    /** Removes every file in the folder, then the folder; never throws. */
    ~PrivateFolder();

    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const Path& path() const { return path_; }

private:
    Path path_;
};

} // namespace orvanta
