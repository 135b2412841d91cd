#include "support/TestFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>

#include "support/JpegWriter.h"

namespace orvanta::test {

// path_ is built from dir_, so dir_ must stay declared before it in the class.
ScratchFolder::ScratchFolder()
    : path_(QFile::encodeName(dir_.path()).toStdString())
{
    EXPECT_TRUE(dir_.isValid());
}

std::string writeScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
}

std::string copyProgram(const std::string& from, const std::string& path)
{
    std::ifstream in(from, std::ios::binary);
    EXPECT_TRUE(in.good()) << from;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A new file rather than a rewrite: a tool still running from the old one keeps its text.
    ::unlink(path.c_str());
    writeFile(path, bytes);
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
}

std::string writeStandIn(const std::string& path, const std::string& script)
{
    // The copy replaces the file, so it must come before the append. For the script "print x" the
    // file then ends in the marker line and "print x".
    copyProgram(ORVANTA_STANDIN, path);
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n#!orvanta-standin\n"
                                                          << script << "\n";
    return path;
}

FileState fileState(const std::string& path)
{
    FileState state;
    struct stat status {};
    // lstat describes a symbolic link itself, whereas the stream below reads its target. Two
    // missing files compare equal.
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
    // readdir promises no order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace orvanta::test
