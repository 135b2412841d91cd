/*
 * Holds programFile and programFolder to Qt's own answer, as encoded bytes, and to the file
 * system. The name "test_browse" is written out in both tests, so the test program must be built
 * under it.
 */
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/PathRules.h"
#include "platform/ProgramFile.h"

namespace orvanta {
namespace {

TEST(ProgramFile, IsTheRunningTestProgram)
{
    const Path file = programFile();

    EXPECT_EQ(fileNameOf(file), "test_browse");
    // Stops here on an empty path, since front() on an empty string is undefined.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.front(), '/');
    EXPECT_EQ(file, QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST(ProgramFile, FolderHoldsTheProgram)
{
    const Path folder = programFolder();

    EXPECT_EQ(folder, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    EXPECT_EQ(joinPath(folder, "test_browse"), programFile());
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

} // namespace
} // namespace orvanta
