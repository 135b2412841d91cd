/*
 * Turns a path into a picture in two steps: readPictureSource gets the bytes, from an earlier
 * decode job if the file still matches or else from the file, and pictureFrom hands them to the
 * loader chosen by extension. A read failure travels between the steps as text in the
 * PictureSource and is thrown by the second. loadPictureFile runs both in one call.
 */
#include "picture/PictureFile.h"

#include <algorithm>
#include <array>

#include "platform/Failure.h"
#include "platform/RegularFile.h"

namespace orvanta {

namespace {

using PictureLoader = std::shared_ptr<JpegPicture> (*)(SharedBytes bytes,
                                                       const std::shared_ptr<DecodeJob>& decoding);

struct PictureKind {
    std::string_view extension; // lower case
    PictureLoader load;
};

std::shared_ptr<JpegPicture> loadJpeg(SharedBytes bytes, const std::shared_ptr<DecodeJob>& decoding)
{
    return std::make_shared<JpegPicture>(std::move(bytes), decoding);
}

// In order of registration; a later entry overrides an earlier one for the same extension.
constexpr std::array kPictureKinds{
    PictureKind{"jpeg", loadJpeg},
    PictureKind{"jpg", loadJpeg},
};

std::string asciiLowerCase(std::string text)
{
    // Only A to Z change, so the bytes of non-ASCII letters in UTF-8 stay whole.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

PictureLoader loaderFor(const std::string& extension)
{
    const std::string key = asciiLowerCase(extension);
    const auto kind = std::find_if(kPictureKinds.rbegin(), kPictureKinds.rend(),
                                   [&](const PictureKind& k) { return k.extension == key; });
    if (kind == kPictureKinds.rend())
        throw Failure("Unknown picture file extension (." + extension + ")");
    return kind->load;
}

} // namespace

std::string pictureExtension(std::string_view path)
{
    // A slash after the last dot puts that dot in a directory's name: "a.b/c" has no extension,
    // while "a/c.JPG" gives "JPG", case kept.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    return std::string(path.substr(dot + 1));
}

bool hasPictureExtension(std::string_view path)
{
    const std::string key = asciiLowerCase(pictureExtension(path));
    return std::any_of(kPictureKinds.begin(), kPictureKinds.end(),
                       [&](const PictureKind& k) { return k.extension == key; });
}

namespace {

PictureSource readAnew(const Path& path)
{
    try {
        return {std::make_shared<const PictureBytes>(regularFileBytes(path)), nullptr, {}};
    } catch (const Failure& failure) {
        return {nullptr, nullptr, failure.what()};
    }
}

/** Whether the file still holds what `read` got from it, without reading it where it can. */
bool stillHolds(const Path& path, const DecodeJob::Read& read)
{
    if (read.identity)
        return identityOf(path) == read.identity;
    // Without an identity the content itself is compared. This dereferences the bytes, so the
    // caller must have checked that they are set.
    try {
        return regularFileHolds(path, *read.bytes);
    } catch (const Failure&) {
        return false; // reading it anew gives the failure
    }
}

} // namespace

PictureSource readPictureSource(const Path& path, const std::shared_ptr<DecodeJob>& known)
{
    // Blocks until the job's read has ended. Null bytes mean that it gave nothing; the file is
    // then read again, which also yields the failure text that the job does not keep. On a match
    // the job goes along, so that its decode is reused.
    if (known) {
        if (const DecodeJob::Read read = known->awaitRead(); read.bytes && stillHolds(path, read))
            return {read.bytes, known, {}};
    }
    return readAnew(path);
}

std::shared_ptr<JpegPicture> pictureFrom(const Path& path, PictureSource source)
{
    // Looked up before the failure is checked, so an unknown extension is reported ahead of a
    // failed read.
    const PictureLoader load = loaderFor(pictureExtension(path));
    if (!source.failure.empty())
        throw Failure(source.failure);
    return load(std::move(source.bytes), source.decoding);
}

std::shared_ptr<JpegPicture> loadPictureFile(const Path& path,
                                             const std::shared_ptr<DecodeJob>& known)
{
    // Called only for its throw: an unknown extension fails before any waiting or reading.
    loaderFor(pictureExtension(path));
    return pictureFrom(path, readPictureSource(path, known));
}

} // namespace orvanta
