#include "platform/ProgramFile.h"

#include <unistd.h>

#include "platform/PathRules.h"

namespace orvanta {

Path programFile()
{
    // readlink() does not say whether it cut the path short, so the buffer grows until the
    // path fits with room to spare.
    Path buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

Path programFolder()
{
    return folderOf(programFile());
}

} // namespace orvanta
