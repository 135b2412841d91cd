// Path bytes as the file system may hand them over: the folder and file-name parts, the
// extension tests and the case-blind comparison of two names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browse/JpegExtension.h"
#include "picture/PictureFile.h"
#include "platform/CaseCompare.h"
#include "platform/PathRules.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool isJpegWord(std::string extension)
{
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "jpg" || extension == "jpeg";
}

void checkPath(std::string_view path)
{
    const std::string folder = orvanta::folderOf(path);
    const std::string_view name = orvanta::fileNameOf(path);
    require(name.find('/') == std::string_view::npos);
    require(orvanta::joinPath(folder, name) == path);
    // For a bare name the listing's rule and the picture loader's rule must agree.
    require(orvanta::hasJpegExtension(name) == isJpegWord(orvanta::pictureExtension(name)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first NUL (never part of a path) splits the input into two names.
    const std::size_t split = bytes.find('\0');
    const std::string_view first = bytes.substr(0, split);
    const std::string_view second =
        split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    checkPath(first);
    checkPath(second);
    require(orvanta::sameIgnoringCase(first, first));
    require(orvanta::sameIgnoringCase(first, second) == orvanta::sameIgnoringCase(second, first));
    return 0;
}
