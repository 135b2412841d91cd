#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "picture/DecodeJob.h"
#include "picture/JpegPicture.h"
#include "platform/Path.h"

namespace orvanta {

/**
 * The text after the last "." of path, provided no "/" follows that "."; otherwise, and when
 * there is no ".", empty. "a.JPG" gives "JPG", "/p.q/a" and "a." give "".
 */
std::string pictureExtension(std::string_view path);

/**
 * Loads a picture file by its extension, matched without regard to ASCII letter case against the
 * known picture kinds ("jpeg" and "jpg", both JPEG). Fails with "Unknown picture file extension
 * (.<ext>)", the extension as the path spells it, then with "Cannot open file <path>" when the
 * file is no regular file that can be read, or that message and the reason when it is too large
 * (see regularFileBytes), then with the picture's own failures (see JpegPicture).
 *
 * `known` is a decode made, or under way, from some bytes: when the file holds exactly those
 * bytes now, the picture shares that decode instead of decoding again. Otherwise the picture is
 * not decoded yet.
 */
std::shared_ptr<JpegPicture> loadPictureFile(const Path& path,
                                             const std::shared_ptr<DecodeJob>& known = nullptr);

} // namespace orvanta
