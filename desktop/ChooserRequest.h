#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Path.h"

namespace orvanta {

/**
 * What the main window asks of a file chooser, as plain data: the desktop's chooser gets it
 * over D-Bus (desktop/PortalChooser.cpp), Qt's own dialog takes the filter from it too.
 */
struct ChooserRequest {
    std::string filterName;
    /** Shell globs; each letter names both cases, since some choosers match case-sensitively. */
    std::vector<std::string> patterns;
    /**
     * Content types offered besides: GTK's chooser matches globs against a name's display text,
     * which for a name that is not UTF-8 ends in " (invalid encoding)", so only its type finds it.
     */
    std::vector<std::string> contentTypes;
    /** The folder to open in, as the file system's bytes; none the first time. */
    std::optional<Path> currentFolder;
    bool multiple = false;
    bool modal = true;
    /** Names the window the chooser belongs to ("x11:1a00003"), or empty. */
    std::string parentWindow;
    /** The last part of the request's object path, chosen by the program. */
    std::string handleToken;
};

/** "*.[jJ][pP][gG]" for "jpg": the extension in either case of each letter. */
std::string anyCasePattern(std::string_view extension);

/** The patterns of the "JPEG Images" filter: .jpg and .jpeg in any letter case. */
std::vector<std::string> jpegPatterns();

/** "JPEG Images (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])", as Qt's dialog takes a filter. */
std::string qtNameFilter();

/** The content types of the "JPEG Images" filter. */
std::vector<std::string> jpegContentTypes();

/**
 * The request for an Open: the filter, the folder of the path chosen last (none before the
 * first), one file, modal to the window named by parentWindow, and the token numbered `serial`.
 */
ChooserRequest openRequest(const Path& lastChosen, std::string parentWindow, unsigned serial);

/**
 * How the chooser names its parent: "x11:<hex id>" on X11; empty elsewhere (a Wayland handle
 * would have to be exported, which Qt 6.4 does not offer).
 */
std::string parentWindowHandle(std::string_view platformName, unsigned long long windowId);

/**
 * The object path the desktop gives a request made with `token` by the connection named
 * `uniqueName` (":1.42"), known before the request is made, so that its answer cannot be missed.
 */
std::string requestObjectPath(std::string_view uniqueName, std::string_view token);

/**
 * The local path a file:// URI names, percent-decoded to the file system's exact bytes (a name
 * that is not UTF-8 comes as %E9 and must stay that byte); nothing for another scheme, another
 * host or an empty path.
 */
std::optional<Path> pathFromFileUri(std::string_view uri);

} // namespace orvanta
