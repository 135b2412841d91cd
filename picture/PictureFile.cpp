#include "picture/PictureFile.h"

#include <algorithm>
#include <array>

#include "platform/Failure.h"
#include "platform/RegularFile.h"

namespace orvanta {

namespace {

using PictureLoader = std::shared_ptr<JpegPicture> (*)(PictureBytes bytes,
                                                       const std::shared_ptr<DecodeJob>& known);

struct PictureKind {
    std::string_view extension; // lower case
    PictureLoader load;
};

std::shared_ptr<JpegPicture> loadJpeg(PictureBytes bytes, const std::shared_ptr<DecodeJob>& known)
{
    if (known) {
        // The known decode's copy of the bytes serves, and this one is let go at once.
        if (const SharedBytes knownBytes = known->bytes(); knownBytes && *knownBytes == bytes)
            return std::make_shared<JpegPicture>(knownBytes, known);
    }
    return std::make_shared<JpegPicture>(std::move(bytes));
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
    return load(regularFileBytes(path), known);
}

} // namespace orvanta
