/*
 * Points descriptor 2 at a file for the life of an object and then puts the old target back. The
 * constructor keeps a duplicate of the old descriptor, programLines() reads the file by its path
 * while the capture still runs, and the destructor restores the duplicate.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "support/Processes.h"

namespace orvanta::test {

/** This process's standard error goes into a file while it lives. */
class CapturedStandardError {
public:
    explicit CapturedStandardError(std::string path)
        : path_(std::move(path))
    {
        // Text already buffered in stderr has to leave before the switch, or it would land in the
        // file.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~CapturedStandardError()
    {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    /** The lines the program wrote as its own ("orvanta: "), not Qt's or the sanitizers'. */
    std::vector<std::string> programLines() const
    {
        std::fflush(stderr);
        std::vector<std::string> lines;
        const std::string text = test::fileBytes(path_);
        for (std::size_t at = 0; at < text.size();) {
            // A last line without a line break makes find give npos, which min cuts to the text's
            // size.
            const std::size_t end = std::min(text.find('\n', at), text.size());
            if (text.compare(at, 9, "orvanta: ") == 0)
                lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

private:
    std::string path_;
    int saved_ = -1;
};

} // namespace orvanta::test
