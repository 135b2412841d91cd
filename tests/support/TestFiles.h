#pragma once

#include <string>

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

} // namespace orvanta::test
