#include "picture/PictureFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Failure.h"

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

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const Path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    /** Open, and a regular file: a pipe or a device could block or never end. */
    bool isRegular() const
    {
        struct stat status {};
        return fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    }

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

} // namespace

std::string pictureExtension(std::string_view path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    return std::string(path.substr(dot + 1));
}

PictureBytes readPictureBytes(const Path& path)
{
    PictureBytes bytes;
    const ReadOnlyFile file(path);
    if (!file.isRegular() || !file.readAll(bytes))
        throw Failure("Cannot open file " + path);
    return bytes;
}

std::shared_ptr<JpegPicture> loadPictureFile(const Path& path,
                                             const std::shared_ptr<DecodeJob>& known)
{
    const PictureLoader load = loaderFor(pictureExtension(path));
    return load(readPictureBytes(path), known);
}

} // namespace orvanta
