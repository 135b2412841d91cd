#include "picture/PictureFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Failure.h"
#include "platform/RegularFile.h"

namespace orvanta {

namespace {

using PictureLoader = std::unique_ptr<JpegPicture> (*)(std::vector<unsigned char> bytes);

struct PictureKind {
    std::string_view extension; // lower case
    PictureLoader load;
};

std::unique_ptr<JpegPicture> loadJpeg(std::vector<unsigned char> bytes)
{
    return std::make_unique<JpegPicture>(std::move(bytes));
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

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const Path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    /** Everything from the current position to the end, read straight into bytes. */
    bool readAll(std::vector<unsigned char>& bytes) const
    {
        struct stat status {};
        // One byte past the size expected, so that the read meeting the end needs no growth.
        const bool sized = ::fstat(fd_, &status) == 0 && status.st_size > 0;
        bytes.resize(sized ? static_cast<size_t>(status.st_size) + 1 : 65536);
        size_t used = 0;
        for (;;) {
            if (used == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t got = ::read(fd_, bytes.data() + used, bytes.size() - used);
            if (got == 0) {
                bytes.resize(used);
                return true;
            }
            if (got < 0 && errno != EINTR)
                return false;
            if (got > 0)
                used += static_cast<size_t>(got);
        }
    }

private:
    int fd_;
};

std::vector<unsigned char> wholeFile(const Path& path)
{
    return regularFileBytes(path);
}

} // namespace

std::string pictureExtension(std::string_view path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    return std::string(path.substr(dot + 1));
}

std::unique_ptr<JpegPicture> loadPictureFile(const Path& path)
{
    const PictureLoader load = loaderFor(pictureExtension(path));
    return load(wholeFile(path));
}

} // namespace orvanta
