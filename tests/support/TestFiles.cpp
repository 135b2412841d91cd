#include "support/TestFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>

#include "support/JpegWriter.h"

namespace orvanta::test {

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

} // namespace orvanta::test
