#pragma once

#include <optional>

#include "platform/Path.h"

class QWidget;

namespace orvanta {

/**
 * The file-open dialog of the main window: one filter "JPEG Images" that offers .jpg and .jpeg
 * files in any letter case, one file at a time. The desktop's own chooser where the session
 * offers one (desktop/PortalChooser.h), opening in the folder chosen last; otherwise Qt's own dialog,
 * reopening on the path chosen last, which returns a typed path even when nothing exists there.
 */
class OpenDialog {
public:
    /** Shows the dialog modally; the chosen path, or nothing when the user cancelled. */
    std::optional<Path> execute(QWidget* parent);
    const Path& fileName() const { return fileName_; }

private:
    std::optional<Path> executeQtDialog(QWidget* parent);

    Path fileName_;
};

} // namespace orvanta
