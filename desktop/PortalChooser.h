#pragma once

#include "platform/Path.h"

class QWidget;

namespace orvanta {

/** How an Open through the desktop's chooser ended. */
enum class PortalEnd {
    /** A file was chosen: its path is in PortalAnswer::path. */
    Chosen,
    /** The user cancelled, or the chooser failed after it was shown. */
    Cancelled,
    /** The session offers no chooser, or it refused the request: Qt's dialog is the one to show. */
    NotOffered,
    /** The program is to end; the chooser, if it was up, was asked to close. */
    Ending,
};

struct PortalAnswer {
    PortalEnd end = PortalEnd::NotOffered;
    Path path;
};

/**
 * Asks the desktop's file chooser (the XDG desktop portal's FileChooser, on the session bus) for
 * one JPEG file, offering the folder of `lastChosen`, and waits for its answer in a nested event
 * loop: the program's windows keep painting but take no input meanwhile, as under a modal
 * dialog, except a close, which asks the chooser to close and ends the wait. Where the session
 * has no such chooser, it says so within a few milliseconds.
 */
PortalAnswer chooseThroughPortal(QWidget& window, const Path& lastChosen);

} // namespace orvanta
