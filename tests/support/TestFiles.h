#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include <QTemporaryDir>

namespace orvanta::test {

/** A scratch folder removed at the end of the test; paths are handed out as bytes. */
class ScratchFolder {
public:
    ScratchFolder();
    /** The folder's path as bytes, without a trailing "/". */
    const std::string& path() const { return path_; }
    /** path() + "/" + name. */
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    QTemporaryDir dir_;
    std::string path_;
};

/** Writes an executable shell script (a fake tool) and returns its path. */
std::string writeScript(const std::string& path, const std::string& body);

/**
 * Writes a fake tool that can run confined, as the program runs jhead: a copy of the compiled
 * stand-in (tests/standin/StandIn.cpp, which lists its commands) running `script`. Returns its
 * path.
 */
std::string writeStandIn(const std::string& path, const std::string& script);

/** Copies the compiled program at `from` to `path` as an executable; returns `path`. */
std::string copyProgram(const std::string& from, const std::string& path);

/** A file's bytes and permission bits, to show that looking at it changed neither. */
struct FileState {
    std::vector<unsigned char> bytes;
    mode_t mode = 0;
    bool exists = false;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const std::string& path);

/** The names in a folder, sorted; none when it cannot be read. */
std::vector<std::string> folderEntries(const std::string& folder);

} // namespace orvanta::test
