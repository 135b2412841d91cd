/*
 * Takes snapshots of the disk, either one file's mode and bytes or one folder's names, for tests
 * to compare before and after a run.
 */
#include "badinput/BadInputFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <dirent.h>

namespace orvanta::test {

FileState fileState(const std::string& path)
{
    FileState state;
    struct stat status {};
    // Does not follow a symbolic link, so even a dangling one counts as existing.
    if (::lstat(path.c_str(), &status) != 0)
        return state;
    state.exists = true;
    state.mode = status.st_mode;
    // Read as root even when the mode forbids it; a non-root reader gets no bytes.
    std::ifstream in(path, std::ios::binary);
    state.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return state;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes two listings comparable with ==.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace orvanta::test
