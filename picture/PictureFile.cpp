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
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    return std::string(path.substr(dot + 1));
}

std::shared_ptr<JpegPicture> loadPictureFile(const Path& path,
                                             const std::shared_ptr<DecodeJob>& known)
{
    const PictureLoader load = loaderFor(pictureExtension(path));
    if (known) {
        // The file is compared with the known decode's bytes as it is read, so the window's
        // thread takes no memory of a file's size only to let it go again.
        if (SharedBytes knownBytes = known->bytes();
            knownBytes && regularFileHolds(path, *knownBytes))
            return load(std::move(knownBytes), known);
    }
    return load(std::make_shared<const PictureBytes>(regularFileBytes(path)), nullptr);
}

} // namespace orvanta
