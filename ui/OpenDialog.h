#pragma once

#include <optional>

#include "platform/Path.h"

class QWidget;

namespace orvanta {

/**
 * The file-open dialog of the main window: one filter "JPEG Images" that offers .jpg and .jpeg
 * files in any letter case, reopening on the path chosen last. Qt's own dialog is used, not the
 * desktop's, so patterns match the same everywhere and the choice never lands in the desktop's
 * recent-documents list. A typed path is returned even when nothing exists there.
 */
class OpenDialog {
public:
    /** Shows the dialog modally; the chosen path, or nothing when the user cancelled. */
    std::optional<Path> execute(QWidget* parent);
    const Path& fileName() const { return fileName_; }

    static const char* const nameFilter;

private:
    Path fileName_;
};

} // namespace orvanta
