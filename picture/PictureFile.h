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

/** Whether the path's extension names a known picture kind, so that loading it reads the file. */
bool hasPictureExtension(std::string_view path);

/**
 * What a picture is made from, gathered where waiting on storage does no harm: the file's bytes
 * and the decode that serves them, or the failure to read them.
 */
struct PictureSource {
    SharedBytes bytes;
    std::shared_ptr<DecodeJob> decoding;
    std::string failure;
};

/**
 * Blocking, for a worker: the bytes of the picture file at `path` (see regularFileBytes). When
 * `known` read this very file and the file is still as it was then (FileIdentity), its bytes and
 * decode serve without reading the file again; when its identity cannot tell, the file is
 * compared with those bytes instead; otherwise it is read anew.
 */
PictureSource readPictureSource(const Path& path, const std::shared_ptr<DecodeJob>& known);

/**
 * On the window's thread: the picture made from what readPictureSource gathered for `path`,
 * failing as loadPictureFile does, the unknown extension first.
 */
std::shared_ptr<JpegPicture> pictureFrom(const Path& path, PictureSource source);

/**
 * Loads a picture file by its extension, matched without regard to ASCII letter case against the
 * known picture kinds ("jpeg" and "jpg", both JPEG). Fails with "Unknown picture file extension
 * (.<ext>)", the extension as the path spells it, then with "Cannot open file <path>" when the
 * file is no regular file that can be read, or that message and the reason when it is too large
 * (see regularFileBytes), then with the picture's own failures (see JpegPicture).
 *
 * `known` is a decode made, or under way, from some bytes: when the file holds exactly those
 * bytes now, the picture shares that decode instead of decoding again. Otherwise the picture is
 * not decoded yet. It reads the file on the calling thread: the windows gather the source on a
 * worker instead (readPictureSource, pictureFrom).
 */
std::shared_ptr<JpegPicture> loadPictureFile(const Path& path,
                                             const std::shared_ptr<DecodeJob>& known = nullptr);

} // namespace orvanta
